#pragma once

#include "common/AppError.h"
#include "platform/OrderedJobRunner.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

struct AppState;
class Prompter;
class RecordStore;
class WorkbookExporter;
struct TestRecord;

// Saving finished tests into the record database of the operator's choice: the manual save, the
// autosave toggle, restoring autosave at start-up, and the autosave step of the end of a test.
// Each save appends the test to the workbook beside the database through the exporter, and a
// file taken into autosave first brings its workbook up to date with it.
//
// What the operator sees (autosave on or off, its file, the manual save's file) lives here, on
// the window thread. The record file belongs to the end-of-test worker: every use of it, the
// toggle's and the manual save's too, is a job in the worker's one queue, so none of them runs
// between the steps of another. Each job carries the file it is for, and outcomes are told here.
//
// Autosave is on exactly while the manual save button is disabled; the window follows
// autosaveChanged.
class RecordSaving : public QObject {
    Q_OBJECT
public:
    static constexpr int kSavePathBytes = 32767;
    // How long the start-up waits for the autosave file to open before it goes on.
    static constexpr int kStartUpOpenWaitMs = 5000;

    RecordSaving(const AppState& app, Prompter& prompter, WorkbookExporter& exporter,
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
    // The "E" event: with autosave on, hands the test to the worker to store and export.
    void testEnded(const TestRecord& test);

    // Runs the storing of one record on the worker's thread: `write` stores `test` in the record
    // file at `path`, and a further copy of the record (the central outbox) is kept around it.
    using StoreStep = std::function<void(const TestRecord& test, const QString& path,
                                         const std::function<void()>& write)>;
    // Saves asked for after this call use it; an empty step stores the record alone.
    void setStoreStep(StoreStep step) { storeStep_ = std::move(step); }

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
    };

    std::optional<QString> chooseFile();
    QString templatePath() const;
    static QString readOnlyText(const QString& path);

    void postOpen(const QString& path, std::function<void(const Opening&)> then);
    void postClose();
    void postSave(const TestRecord& test, const QString& path,
                  const std::optional<QString>& repeatKey, std::function<void(const Saving&)> then);
    // On the worker's thread.
    static Opening openOnWorker(RecordStore& store, const QString& path,
                                const QString& templatePath);
    static Saving saveOnWorker(RecordStore& store, const QString& path, const QString& templatePath,
                               const TestRecord& test, const std::optional<QString>& repeatKey,
                               const StoreStep& storeStep);

    void autosaveOpened(const QString& path, const Opening& opened);
    std::optional<AppError> startUpOpened(const QString& path, const Opening& opened);
    void manualSaved(const QString& path, const Saving& saved);
    void autosaveSaved(const Saving& saved);
    void setAutosave(bool on, const QString& path);

    const AppState& app_;
    Prompter& prompter_;
    WorkbookExporter& exporter_;
    OrderedJobRunner& worker_;
    std::shared_ptr<RecordStore> store_;
    StoreStep storeStep_;
    QString savePath_;
    QString manualPath_;
    bool manualSaveOpen_ = false;
    bool autosaveOn_ = false;
};
