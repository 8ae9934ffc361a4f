#pragma once

#include "platform/Database.h"
#include "platform/RecordSet.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <optional>

struct AppState;
class Prompter;
class WorkbookExporter;
struct TestSnapshot;

// Saving finished tests into the record database of the operator's choice: the manual save, the
// autosave toggle, restoring autosave at start-up, and the autosave step of the end of a test.
// Each save appends the test to the workbook beside the database through the exporter.
//
// Autosave is on exactly while the manual save button is disabled; the window follows
// autosaveChanged.
class RecordSaving : public QObject {
    Q_OBJECT
public:
    static constexpr int kSavePathBytes = 32767;

    RecordSaving(const AppState& app, Prompter& prompter, WorkbookExporter& exporter,
                 QObject* parent = nullptr);

    // cmdSave click.
    void manualSave(const TestSnapshot& test, const QDate& today);
    // cmdSaveSet click. A read-only file is refused with a notice and autosave stays off.
    void toggleAutosave();
    // Start-up: autosave from config.ini. Raises AppError for the start-up to report, also for a
    // file that cannot be written, which leaves autosave off.
    void loadsave();
    // The "E" event: with autosave on, store the test and export it.
    void testEnded(const TestSnapshot& test);

    bool autosaveOn() const { return autosaveOn_; }
    const QString& SavePath() const { return savePath_; }
    bool ManualSaveOpen() const { return manualSaveOpen_; }
    bool recordDatabaseOpen() const { return record_.has_value(); }

signals:
    void autosaveChanged(bool on);
    void focusBarcodeWanted();
    void busyPointer(bool busy);
    // A short text for the operator, shown outside the poll tick.
    void failed(const QString& description);

private:
    std::optional<QString> chooseFile();
    // False, with nothing opened, for a file this program may not write.
    [[nodiscard]] bool openRecordDatabase(const QString& path);
    // The same for a caller that reports the read-only file as its failure (AppError).
    void openWritableRecordDatabase(const QString& path);
    void createFromTemplate(const QString& path) const;
    static bool isReadOnly(const QString& path);
    static QString readOnlyText(const QString& path);
    void closeRecordDatabase();
    void setAutosave(bool on, const QString& path);
    void turnAutosaveOn(const QString& path);
    bool alreadySaved(const TestSnapshot& test, const QDate& today);
    void store(const TestSnapshot& test, const QString& databasePath);

    const AppState& app_;
    Prompter& prompter_;
    WorkbookExporter& exporter_;
    Database recordDb_;
    std::optional<RecordSet> record_;
    QString savePath_;
    QString manualPath_;
    bool manualSaveOpen_ = false;
    bool autosaveOn_ = false;
};
