#pragma once

#include "common/AppError.h"
#include "platform/OrderedJobRunner.h"
#include "records/EndOfTestStep.h"
#include "records/SealLink.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

struct AppState;
class EndOfTestPipeline;
class Prompter;
class RecordStore;
struct FinishedTest;
struct TestRecord;

// Saving finished tests into the record database of the operator's choice: the manual save, the
// autosave toggle, restoring autosave at start-up, and the record write of the end-of-test
// pipeline. Every test, autosaved or saved by hand, goes through the pipeline, whose later steps
// (the workbook beside the file, the outbox) follow its record; a file taken into autosave first
// has the pipeline's outputs brought up to date with it.
//
// What the operator sees (autosave on or off, its file, the manual save's file) lives here, on
// the window thread. The record file belongs to the end-of-test worker: every use of it, the
// toggle's and the manual save's too, is a job in the worker's one queue, so none of them runs
// between the steps of another. Each job carries the file it is for, and outcomes are told here.
//
// Autosave is on exactly while the manual save button is disabled; the window follows
// autosaveChanged.
class RecordSaving : public QObject, public EndOfTestStep {
    Q_OBJECT
public:
    static constexpr int kSavePathBytes = 32767;
    // How long the start-up waits for the autosave file to open before it goes on.
    static constexpr int kStartUpOpenWaitMs = 5000;

    RecordSaving(const AppState& app, Prompter& prompter, EndOfTestPipeline& pipeline,
                 OrderedJobRunner& worker, std::shared_ptr<RecordStore> store,
                 QObject* parent = nullptr);

    // cmdSave click. The repeated-save check runs when the worker gets to the test, after every
    // save asked for before it.
    void manualSave(const TestRecord& test, const QDate& today);
    // cmdSaveSet click; refused while the worker has work. Autosave turns on once the worker has
    // opened the chosen file; a read-only file is refused with a notice and autosave stays off.
    void toggleAutosave();
    // Start-up: autosave from config.ini. Autosave stays on for a file that cannot be opened now
    // (each test tries it again); a read-only file leaves it off. Waits for the opening at most
    // kStartUpOpenWaitMs and raises AppError for a failure seen by then, for the start-up to
    // report; a later failure is told by `failed`.
    void loadsave();
    // The "E" event: hands the test to the pipeline, bound for the autosave file while autosave
    // is on.
    void testEnded(const TestRecord& test);

    // The record write: stores the test in its record file.
    QString stepName() const override;
    Work forTest(const FinishedTest& test) override;

    bool autosaveOn() const { return autosaveOn_; }
    const QString& SavePath() const { return savePath_; }
    bool ManualSaveOpen() const { return manualSaveOpen_; }

signals:
    void autosaveChanged(bool on);
    void focusBarcodeWanted();
    void busyPointer(bool busy);
    // A short text for the operator, told from the event loop, never inside the poll tick.
    void failed(const QString& description);

private:
    struct Opening {
        bool writable = false;
        std::optional<AppError> error;
    };
    enum class Saved { Stored, AlreadySaved, FileRefused, WriteFailed };
    struct Saving {
        Saved result;
        QString description;
        std::optional<SealLink> seal;
    };

    std::optional<QString> chooseFile();
    QString templatePath() const;
    static QString readOnlyText(const QString& path);

    void postOpen(const QString& path, std::function<void(const Opening&)> then);
    void postClose();
    // On the worker's thread.
    static Opening openOnWorker(RecordStore& store, const QString& path,
                                const QString& templatePath);
    static Saving saveOnWorker(RecordStore& store, const QString& templatePath,
                               const FinishedTest& test);

    void saved(const FinishedTest& test, const Saving& saving);
    void autosaveOpened(const QString& path, const Opening& opened);
    std::optional<AppError> startUpOpened(const QString& path, const Opening& opened);
    void manualSaved(const QString& path, const Saving& saved);
    void autosaveSaved(const Saving& saved);
    void setAutosave(bool on, const QString& path);

    const AppState& app_;
    Prompter& prompter_;
    EndOfTestPipeline& pipeline_;
    OrderedJobRunner& worker_;
    std::shared_ptr<RecordStore> store_;
    QString savePath_;
    QString manualPath_;
    bool manualSaveOpen_ = false;
    bool autosaveOn_ = false;
};
