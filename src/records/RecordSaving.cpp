#include "records/RecordSaving.h"

#include "common/AppState.h"
#include "platform/Prompter.h"
#include "records/EndOfTestPipeline.h"
#include "records/FinishedTest.h"
#include "records/RecordStore.h"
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

RecordSaving::RecordSaving(const AppState& app, Prompter& prompter, EndOfTestPipeline& pipeline,
                           OrderedJobRunner& worker, std::shared_ptr<RecordStore> store,
                           QObject* parent)
    : QObject(parent), app_(app), prompter_(prompter), pipeline_(pipeline), worker_(worker),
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
    return QStringLiteral("记录文件“%1”是只读的，不能用来保存测试记录！").arg(path);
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

QString RecordSaving::stepName() const {
    return QStringLiteral("保存测试记录");
}

// A test without a record file (autosave off) is not stored; the steps after this one see that.
EndOfTestStep::Work RecordSaving::forTest(const FinishedTest& test) {
    if (test.recordFile.isEmpty()) {
        return {};
    }
    return [self = QPointer(this), store = store_,
            templatePath = templatePath()](FinishedTest& finished) -> Outcome {
        const Saving saving = saveOnWorker(*store, templatePath, finished);
        finished.stored = saving.result == Saved::Stored;
        finished.seal = saving.seal;
        return [self, finished, saving] {
            if (self) {
                self->saved(finished, saving);
            }
        };
    };
}

void RecordSaving::saved(const FinishedTest& test, const Saving& saving) {
    if (test.origin == FinishedTest::Origin::ManualSave) {
        manualSaved(test.recordFile, saving);
    } else {
        autosaveSaved(saving);
    }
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

RecordSaving::Saving RecordSaving::saveOnWorker(RecordStore& store, const QString& templatePath,
                                                const FinishedTest& test) {
    const QString& path = test.recordFile;
    try {
        if (store.openPath() != path && !store.open(path, templatePath)) {
            return {Saved::FileRefused, readOnlyText(path), std::nullopt};
        }
    } catch (const AppError& error) {
        return {Saved::FileRefused, error.description(), std::nullopt};
    }
    try {
        if (test.repeatKey && store.lastKey() == test.repeatKey) {
            return {Saved::AlreadySaved, QString(), std::nullopt};
        }
        return {Saved::Stored, QString(), store.WriteRecord(test.record)};
    } catch (const AppError& error) {
        return {Saved::WriteFailed, error.description(), std::nullopt};
    }
}

// A file taken into autosave brings the outputs that follow it up to date behind the opening,
// not inside it: the start-up waits for the opening only.
void RecordSaving::setAutosave(bool on, const QString& path) {
    autosaveOn_ = on;
    savePath_ = on ? path : QString();
    pipeline_.catchUp(savePath_);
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
    FinishedTest finished;
    finished.origin = FinishedTest::Origin::ManualSave;
    finished.record = test;
    finished.recordFile = manualPath_;
    finished.repeatKey = test.keyOn(today);
    pipeline_.run(finished);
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
    if (pipeline_.busy()) {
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
// told when it comes. The outputs that follow the file catch up with it behind the opening, not
// inside the wait.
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
    if (autosaveOn_ && savePath_ == path) {
        pipeline_.catchUp(path);
    }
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
                                       "每次测试结束时都会再试，文件能打开后测试记录照常保存；"
                                       "在此之前的测试记录保存不了，会逐次提示。")
                            .arg(path, opened.error->description()));
    }
    if (!opened.writable) {
        if (autosaveOn_ && savePath_ == path) {
            setAutosave(false, {});
        }
        return AppError(ErrorNumber::FileAccess, readOnlyText(path));
    }
    return std::nullopt;
}

void RecordSaving::testEnded(const TestRecord& test) {
    FinishedTest finished;
    finished.record = test;
    finished.recordFile = savePath_;
    pipeline_.run(finished);
}

void RecordSaving::autosaveSaved(const Saving& saved) {
    if (saved.result != Saved::Stored) {
        emit failed(QStringLiteral("测试记录保存失败：") + saved.description);
    }
}
