#include "records/RecordSaving.h"

#include "common/AppState.h"
#include "platform/Prompter.h"
#include "records/RecordStore.h"
#include "records/TestRecord.h"
#include "records/WorkbookExporter.h"
#include "records/WorkbookRow.h"
#include "settings/CIniFile.h"

#include <QDir>
#include <QPointer>

namespace {
const QString kSystemSection = QStringLiteral("system");
const QString kFilter = QStringLiteral("数据表 (*.mdb)|*.mdb");

// The busy pointer is shown for the dialog and always taken back, whatever happens after.
class BusyPointer {
public:
    explicit BusyPointer(RecordSaving& saving) : saving_(saving) { emit saving_.busyPointer(true); }
    ~BusyPointer() { emit saving_.busyPointer(false); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    RecordSaving& saving_;
};
} // namespace

RecordSaving::RecordSaving(const AppState& app, Prompter& prompter, WorkbookExporter& exporter,
                           OrderedJobRunner& worker, std::shared_ptr<RecordStore> store,
                           QObject* parent)
    : QObject(parent), app_(app), prompter_(prompter), exporter_(exporter), worker_(worker),
      store_(std::move(store)) {}

std::optional<QString> RecordSaving::chooseFile() {
    BusyPointer busy(*this);
    const QString folder = QDir::homePath() + QStringLiteral("/测试纪录");
    return prompter_.saveFileName(QString(), folder, kFilter);
}

QString RecordSaving::templatePath() const {
    return app_.AppDir + QStringLiteral("record.mdb");
}

QString RecordSaving::readOnlyText(const QString& path) {
    return QStringLiteral("记录文件“%1”是只读的，不能用来保存测试纪录！").arg(path);
}

void RecordSaving::postOpen(const QString& path, std::function<void(const Opening&)> then) {
    worker_.post(QStringLiteral("打开记录文件 %1").arg(path),
                 [self = QPointer(this), store = store_, path, templatePath = templatePath(),
                  then = std::move(then)]() -> OrderedJobRunner::Outcome {
                     const Opening opened = openOnWorker(*store, path, templatePath);
                     return [self, then, opened] {
                         if (self) {
                             then(opened);
                         }
                     };
                 });
}

void RecordSaving::postClose() {
    worker_.post(QStringLiteral("关闭记录文件"), [store = store_]() -> OrderedJobRunner::Outcome {
        store->close();
        return {};
    });
}

// The workbook row follows its record only: the record file is the one that counts, and a row
// without its record would tell of a test that was never kept.
void RecordSaving::postSave(const TestRecord& test, const QString& path,
                            const std::optional<QString>& repeatKey,
                            std::function<void(const Saving&)> then) {
    worker_.post(QStringLiteral("测试纪录 %1").arg(test.mainId),
                 [self = QPointer(this), store = store_, path, templatePath = templatePath(), test,
                  repeatKey, exportStep = exporter_.ExportToExcel(path, WorkbookRow::cells(test)),
                  storeStep = storeStep_, then = std::move(then)]() -> OrderedJobRunner::Outcome {
                     const Saving saved =
                         saveOnWorker(*store, path, templatePath, test, repeatKey, storeStep);
                     const OrderedJobRunner::Outcome exported =
                         saved.result == Saved::Stored ? exportStep() : OrderedJobRunner::Outcome();
                     return [self, then, saved, exported] {
                         if (self) {
                             then(saved);
                         }
                         if (exported) {
                             exported();
                         }
                     };
                 });
}

// Turning autosave on closes whatever file a manual save had open, also when the new one is
// refused.
RecordSaving::Opening RecordSaving::openOnWorker(RecordStore& store, const QString& path,
                                                 const QString& templatePath) {
    try {
        store.close();
        return {store.open(path, templatePath), std::nullopt};
    } catch (const AppError& error) {
        return {false, error};
    }
}

RecordSaving::Saving RecordSaving::saveOnWorker(RecordStore& store, const QString& path,
                                                const QString& templatePath, const TestRecord& test,
                                                const std::optional<QString>& repeatKey,
                                                const StoreStep& storeStep) {
    try {
        if (store.openPath() != path && !store.open(path, templatePath)) {
            return {Saved::FileRefused, readOnlyText(path)};
        }
    } catch (const AppError& error) {
        return {Saved::FileRefused, error.description()};
    }
    try {
        if (repeatKey && store.lastKey() == repeatKey) {
            return {Saved::AlreadySaved, QString()};
        }
        const std::function<void()> write = [&store, &test] { store.WriteRecord(test); };
        storeStep ? storeStep(test, path, write) : write();
    } catch (const AppError& error) {
        return {Saved::WriteFailed, error.description()};
    }
    return {Saved::Stored, QString()};
}

// A file taken into autosave brings its workbook up to date behind the opening, not inside it:
// the start-up waits for the opening only.
void RecordSaving::setAutosave(bool on, const QString& path) {
    autosaveOn_ = on;
    savePath_ = on ? path : QString();
    if (on) {
        worker_.post(QStringLiteral("补写Excel文件 %1").arg(path), exporter_.catchUp(path));
    }
    emit autosaveChanged(on);
}

void RecordSaving::manualSave(const TestRecord& test, const QDate& today) {
    if (!manualSaveOpen_) {
        const std::optional<QString> path = chooseFile();
        if (!path) {
            emit focusBarcodeWanted();
            return;
        }
        manualPath_ = *path;
        manualSaveOpen_ = true;
    }
    postSave(test, manualPath_, test.keyOn(today),
             [this, path = manualPath_](const Saving& saved) { manualSaved(path, saved); });
}

void RecordSaving::manualSaved(const QString& path, const Saving& saved) {
    switch (saved.result) {
    case Saved::Stored:
        emit focusBarcodeWanted();
        return;
    case Saved::AlreadySaved:
        prompter_.message(kInfoTitle, QStringLiteral("信息已经保存过！"), PromptIcon::Information,
                          PromptButtons::Ok);
        return;
    case Saved::FileRefused:
        // The next click asks for a file again.
        if (path == manualPath_) {
            manualSaveOpen_ = false;
        }
        break;
    case Saved::WriteFailed:
        break;
    }
    emit failed(QStringLiteral("保存失败：") + saved.description);
}

void RecordSaving::toggleAutosave() {
    if (exporter_.ExportBusy()) {
        prompter_.message(kErrorTitle, QStringLiteral("系统错误：0"), PromptIcon::Critical,
                          PromptButtons::Ok);
        return;
    }
    if (autosaveOn_) {
        setAutosave(false, {});
        manualSaveOpen_ = false;
        postClose();
    } else if (const std::optional<QString> path = chooseFile()) {
        postOpen(*path,
                 [this, path = *path](const Opening& opened) { autosaveOpened(path, opened); });
        return;
    } else {
        postClose();
    }
    emit focusBarcodeWanted();
}

// A file that cannot be written would fail every test from now on: it is refused at once, while
// the operator is there to choose another.
void RecordSaving::autosaveOpened(const QString& path, const Opening& opened) {
    if (opened.error) {
        prompter_.systemError(*opened.error);
    } else if (!opened.writable) {
        prompter_.notice(readOnlyText(path), PromptIcon::Warning);
    } else {
        setAutosave(true, path);
    }
    emit focusBarcodeWanted();
}

// Start-up: autosave is on from here, whatever becomes of the opening. A file that cannot be
// reached yet (a share not mounted, a drive asleep) keeps autosave=1 and savepath, every test's
// save tries it again, and saving resumes once it opens, without a restart. The start-up waits
// for the opening a bounded time: a failure seen by then goes into its report, a later one is
// told when it comes.
void RecordSaving::loadsave() {
    CIniFile ini;
    ini.SpecifyIni(app_.configIniPath());
    if (ini.ReadInt(kSystemSection, QStringLiteral("autosave")) != 1) {
        return;
    }
    QString path = ini.ReadString(kSystemSection, QStringLiteral("savepath"), kSavePathBytes);
    while (!path.isEmpty() && path.back().isSpace()) {
        path.chop(1);
    }
    if (path.isEmpty()) {
        throw AppError(ErrorNumber::FileNotFound, QStringLiteral("自动保存的文件路径为空。"));
    }
    autosaveOn_ = true;
    savePath_ = path;
    emit autosaveChanged(true);
    const auto startUpWaiting = std::make_shared<bool>(true);
    const auto report = std::make_shared<std::optional<AppError>>();
    postOpen(path, [this, path, startUpWaiting, report](const Opening& opened) {
        std::optional<AppError> failure = startUpOpened(path, opened);
        if (!failure) {
            return;
        }
        if (*startUpWaiting) {
            *report = std::move(failure);
        } else {
            emit failed(failure->description());
        }
    });
    worker_.waitForIdle(QDeadlineTimer(kStartUpOpenWaitMs));
    *startUpWaiting = false;
    if (*report) {
        throw **report;
    }
}

// A read-only file is refused as a file chosen by hand is; one that cannot be opened now stays
// the autosave file.
std::optional<AppError> RecordSaving::startUpOpened(const QString& path, const Opening& opened) {
    if (opened.error) {
        return AppError(opened.error->number(),
                        QStringLiteral("自动保存的记录文件“%1”现在打不开：%2 自动保存仍然开着，"
                                       "每次测试结束时都会再试，文件能打开后测试纪录照常保存；"
                                       "在此之前的测试纪录保存不了，会逐次提示。")
                            .arg(path, opened.error->description()));
    }
    if (!opened.writable) {
        if (autosaveOn_ && savePath_ == path) {
            setAutosave(false, {});
        }
        return AppError(ErrorNumber::FileAccess, readOnlyText(path));
    }
    worker_.post(QStringLiteral("补写Excel文件 %1").arg(path), exporter_.catchUp(path));
    return std::nullopt;
}

void RecordSaving::testEnded(const TestRecord& test) {
    if (!autosaveOn_) {
        return;
    }
    postSave(test, savePath_, std::nullopt, [this](const Saving& saved) { autosaveSaved(saved); });
}

void RecordSaving::autosaveSaved(const Saving& saved) {
    if (saved.result != Saved::Stored) {
        emit failed(QStringLiteral("测试纪录保存失败：") + saved.description);
    }
}
