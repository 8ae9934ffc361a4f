#pragma once

#include "transfer/FtpServer.h"
#include "transfer/PendingBatch.h"
#include "transfer/PendingStore.h"
#include "transfer/UploadJournal.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

class FtpClient;
struct TestRecord;

// The pending queue's work on the end-of-test worker: its rows, the upload journal, the transfer
// files and the handing of each batch to the FTP client. Every call runs on the worker's thread
// and gives back what it did, for the window thread to track and tell; nothing here waits for
// the network.
class PendingUploads {
public:
    // Where the transfer files are written and their key is read, as set when the job was posted.
    struct Paths {
        QString appDir;
        QString configIni;
    };

    // Rows taken and handed to the FTP client, or why they were not.
    struct Upload {
        PendingBatch batch;
        // 0 when no upload was started.
        quint64 request = 0;
        // Why rows taken were not handed to the client, or why the queue could not be read.
        QString failure;
    };

    // Stored records queued late, and why the record file could not be caught up with.
    struct CaughtUp {
        int older = 0;
        QString failure;
    };

    // A test ended: queued, with the followed file caught up with, and with a server handed over.
    struct QueuedTest {
        CaughtUp caughtUp;
        // The test could not be queued.
        QString notQueued;
        Upload upload;
    };

    // Uploads of which it is not known whether they landed, each with its settling request.
    using SettlingRequests = std::vector<std::pair<quint64, UploadJournal::Entry>>;
    struct Settling {
        SettlingRequests requests;
        // The journal could not be read; the uploads found before are settled all the same.
        QString failure;
    };

    // The next batch of a manual send.
    struct Batch {
        Upload upload;
        bool queueEmpty = false;
        // Not taken: settling under way may still let rows go.
        bool waitsForSettling = false;
    };

    // A manual send begun: what was settled first, and its first batch.
    struct ManualSend {
        SettlingRequests settling;
        Batch batch;
    };

    // An upload that landed: its rows gone, and a manual send's next batch taken.
    struct Removal {
        std::optional<Batch> next;
        // The rows sent could not be taken out of the queue.
        QString notRemoved;
    };

    // The client outlives every job of the worker.
    explicit PendingUploads(FtpClient& client) : client_(client) {}

    // Opens the queue at `path`. Raises the database's errors.
    void open(const QString& path);

    // Follows the record file at `recordFile`, or none when it is empty.
    CaughtUp follow(const QString& recordFile);
    // Without a server the test is only queued.
    QueuedTest queueTest(const TestRecord& test, const std::optional<FtpServer>& server,
                         const Paths& paths);
    Settling settleUnfinished(const FtpServer& server);
    ManualSend beginManualSend(const FtpServer& server, const Paths& paths);
    // With `nextBatchTo` set, a manual send goes on to that server.
    Removal removeSent(const QList<qint64>& rowIds, const QString& temporaryName,
                       const std::optional<FtpServer>& nextBatchTo, const Paths& paths);

    // An upload that did not land: its rows wait for a later send.
    void abandon(const QList<qint64>& rowIds, const QString& temporaryName);
    // A settling the server could not answer: asked again at the next manual send.
    void keepUnsettled(const QString& temporaryName);
    // A row whose name the server keeps refusing: no batch of this run takes it.
    void setAside(qint64 rowId) { store_.setAside(rowId); }

private:
    Batch nextBatch(const FtpServer& server, const Paths& paths);
    Upload handOver(PendingBatch batch, const FtpServer& server, const Paths& paths);

    FtpClient& client_;
    PendingStore store_;
};
