#include "records/RecordSaving.h"

#include "common/AppState.h"
#include "platform/Prompter.h"
#include "records/RecordStore.h"
#include "records/RecordWriter.h"
#include "records/TestSnapshot.h"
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
void RecordSaving::postSave(const TestSnapshot& test, const QString& path,
                            const std::optional<QString>& repeatKey,
                            std::function<void(const Saving&)> then) {
    worker_.post(QStringLiteral("测试纪录 %1").arg(RecordWriter::mainId(test)),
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
                                                const QString& templatePath,
                                                const TestSnapshot& test,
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

void RecordSaving::manualSave(const TestSnapshot& test, const QDate& today) {
    if (!manualSaveOpen_) {
        const std::optional<QString> path = chooseFile();
        if (!path) {
            emit focusBarcodeWanted();
            return;
        }
        manualPath_ = *path;
        manualSaveOpen_ = true;
    }
    postSave(test, manualPath_, RecordWriter::keyOn(test, today),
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

// Start-up has nothing else for the worker yet, and its report needs the answer now.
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
    const auto answer = std::make_shared<std::optional<Opening>>();
    postOpen(path, [answer](const Opening& opened) { *answer = opened; });
    worker_.waitForIdle(QDeadlineTimer(QDeadlineTimer::Forever));
    const Opening& opened = answer->value();
    if (opened.error) {
        throw *opened.error;
    }
    if (!opened.writable) {
        throw AppError(ErrorNumber::FileAccess, readOnlyText(path));
    }
    setAutosave(true, path);
}

void RecordSaving::testEnded(const TestSnapshot& test) {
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
