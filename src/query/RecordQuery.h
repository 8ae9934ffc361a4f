#pragma once

#include "common/AppError.h"
#include "query/QueryConditions.h"
#include "query/RecordBrowser.h"

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Prompter;
class RecordSource;
struct QueryForm;

// The query window's work without its widgets: choosing and opening a record file, running a
// query over the ticked conditions, and browsing what was found. Messages to the operator go
// through the prompter; the window shows the state kept here after each step, and again at
// `changed`. A source that waits for a server is looked up and stepped through off the window
// thread: the step returns at once, `changed` tells its outcome, and further steps wait for it
// (`busy`). Its records are exported and read for printing off the window thread too, in a pass
// the operator follows (passStarted, passProgress, passEnded) and may cancel.
class RecordQuery : public QObject {
    Q_OBJECT
public:
    RecordQuery(std::unique_ptr<RecordSource> source, Prompter& prompter,
                QObject* parent = nullptr);
    ~RecordQuery() override;

    // The open dialog, then every record of the chosen file. A cancelled dialog changes nothing;
    // a file that cannot be opened is reported as a system error and leaves the shown records.
    void cmdOpen();
    // Opens the source at a location the operator typed (the central database's station name),
    // without the dialog; failures as cmdOpen's.
    void open(const QString& location);
    // Puts `source` in the place of the one in use and gives that one back; the records shown
    // stay until the next open or query. Each source keeps its own path: the file's is never
    // taken for a station, and comes back with the file source.
    std::shared_ptr<RecordSource> swapSource(std::shared_ptr<RecordSource> source);
    // Runs the query of the form's ticked conditions on the open file. No condition, no file or a
    // failing lookup gives "查询条件有误，请重新输入！" and changes nothing.
    void paracheck(const QueryForm& form);
    // The save dialog, then exactly the records of the last open or query (those the count
    // message states, whatever was stored or opened since) with all their columns as a CSV
    // file. A cancelled dialog changes nothing; a failure is reported as a system error and
    // leaves no partial file behind.
    void exportCsv();
    // Browser steps; a record that cannot be read is reported as a system error. From a source
    // that waits for a server the record is read off the window thread (`stepping`) and shown
    // when it arrives.
    void CmdNext();
    void CmdPrevious();
    // Every record of the last lookup, for printing (readForPrinting): at once from a record
    // file, read whole off the window thread first from a server.
    void printAll();
    // Ends the pass under way; what it made is thrown away.
    void cancelPass();

    // The chosen file's path, shown in txtRoad.
    const QString& path() const { return path_; }
    // The count message of the last open or query, shown in lbl6.
    const QString& countMessage() const { return countMessage_; }
    // Querying and printing every record need a file that was opened once.
    bool fileOpened() const { return fileOpened_; }
    const RecordBrowser& browser() const { return browser_; }
    // A lookup off the window thread is under way; open, query and the browser steps do nothing
    // until it has ended.
    bool busy() const { return ending_ != nullptr || passEnding_ != nullptr; }
    // A browser step waits for its record.
    bool stepping() const { return stepping_; }

signals:
    // While the file is read; always taken back before a message is shown.
    void busyPointer(bool busy);
    // A lookup off the window thread has ended and its outcome is in place.
    void changed();
    // A pass over the `total` records found has begun off the window thread; it tells how far it
    // got, and ends (also when cancelled) before its outcome is told.
    void passStarted(const QString& what, qint64 total);
    void passProgress(qint64 done);
    void passEnded();
    // The records to print; none before a lookup.
    void readForPrinting(const std::shared_ptr<FoundRecords>& records);

private:
    class Busy;
    // What a lookup gives: the browser on its first record, or why there is none; neither when
    // there was nothing to look up.
    struct Outcome {
        std::optional<RecordBrowser> browser;
        std::optional<AppError> error;
    };
    using Lookup = std::function<std::unique_ptr<FoundRecords>(RecordSource&)>;
    // Work on the source that leaves a browser: a lookup, or a step.
    using Work = std::function<RecordBrowser(RecordSource&)>;
    using Ending = void (RecordQuery::*)(const Outcome&);
    struct Pass;
    // Goes over every record found off the window thread; false from `goOn` stops it.
    using PassWork = std::function<void(FoundRecords& found, Pass& pass)>;
    using PassEnding = void (RecordQuery::*)(Pass& pass);

    static qint64 writeCsv(FoundRecords& found, const QString& path,
                           const std::function<bool(qint64)>& goOn = {});
    void exportNow(const QString& path);
    void lookUp(const Lookup& lookup, Ending ending);
    void runAside(const Work& work, Ending ending);
    static Outcome run(RecordSource& source, const Work& work);
    void lookupEnded();
    void opened(const Outcome& outcome);
    void queried(const Outcome& outcome);
    void step(void (RecordBrowser::*move)());
    void stepped(const Outcome& outcome);
    void runPass(const QString& what, const PassWork& work, PassEnding ending);
    void passFinished();
    void exported(Pass& pass);
    void tellExported(const QString& path, qint64 records);
    void readWhole(Pass& pass);

    // Shared with a lookup running off the window thread, which may outlive a swap.
    std::shared_ptr<RecordSource> source_;
    Prompter& prompter_;
    QFutureWatcher<Outcome> lookup_;
    // Set while a lookup runs off the window thread: what it looks in, and what takes its end.
    std::shared_ptr<RecordSource> lookingIn_;
    Ending ending_ = nullptr;
    bool stepping_ = false;
    // Set while a pass runs off the window thread.
    QFutureWatcher<void> passWatch_;
    std::shared_ptr<Pass> pass_;
    PassEnding passEnding_ = nullptr;
    RecordBrowser browser_;
    QString path_;
    // The path of the source given back by swapSource.
    QString otherPath_;
    QString countMessage_;
    bool fileOpened_ = false;
    // The records shown came from a source that waits for a server.
    bool foundWaits_ = false;
    // The file the export under way writes.
    QString exportPath_;
};
