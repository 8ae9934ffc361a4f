#include "transfer/PendingUploads.h"

#include "common/AppError.h"
#include "settings/Defaults.h"
#include "transfer/FtpClient.h"
#include "transfer/QueueCatchUp.h"
#include "transfer/TransferFiles.h"
#include "transfer/TransferKeySetting.h"

void PendingUploads::open(const QString& path) {
    store_.open(path, Defaults::databasePassword());
}

// Records stored while transfer is off were never meant for the queue: the mark goes, and a file
// followed again starts at its last record.
PendingUploads::CaughtUp PendingUploads::follow(const QString& recordFile) {
    CaughtUp caughtUp;
    try {
        if (recordFile.isEmpty()) {
            store_.unfollow();
        } else {
            caughtUp.older =
                QueueCatchUp::follow(store_, recordFile, Defaults::databasePassword()).older;
        }
    } catch (const AppError& error) {
        caughtUp.failure = error.description();
    }
    return caughtUp;
}

PendingUploads::QueuedTest PendingUploads::queueTest(const TestRecord& test,
                                                     const std::optional<FtpServer>& server,
                                                     const Paths& paths) {
    QueuedTest queued;
    qint64 rowId = 0;
    try {
        const QueueCatchUp::Result result =
            QueueCatchUp::queueTest(store_, test, Defaults::databasePassword());
        rowId = result.testRow;
        queued.caughtUp.older = result.older;
        queued.caughtUp.failure = result.failure;
    } catch (const AppError& error) {
        queued.notQueued = error.description();
        return queued;
    }
    if (!server) {
        return queued;
    }
    PendingBatch batch;
    try {
        batch = store_.queuedTest(rowId);
    } catch (const AppError& error) {
        queued.upload.failure = error.description();
        return queued;
    }
    queued.upload = handOver(std::move(batch), *server, paths);
    return queued;
}

PendingUploads::Settling PendingUploads::settleUnfinished(const FtpServer& server) {
    Settling settling;
    try {
        for (const UploadJournal::Entry& entry : store_.takeUnsettled()) {
            if (!UploadJournal::isServer(entry.server, server)) {
                // Sent again to the server now set: a test twice on two servers, never lost.
                store_.abandon(entry.rowIds, entry.temporaryName);
                continue;
            }
            settling.requests.emplace_back(
                client_.settle(server, entry.temporaryName, entry.remoteName, entry.renameAllowed),
                entry);
        }
    } catch (const AppError& error) {
        settling.failure = error.description();
    }
    return settling;
}

// Uploads left unsettled are settled first, since rows they let go belong in this send's batches.
// A queue that cannot tell what is unsettled sends no batch.
PendingUploads::ManualSend PendingUploads::beginManualSend(const FtpServer& server,
                                                           const Paths& paths) {
    Settling settling = settleUnfinished(server);
    ManualSend send;
    send.settling = std::move(settling.requests);
    if (!settling.failure.isEmpty()) {
        send.batch.upload.failure = settling.failure;
        return send;
    }
    send.batch = nextBatch(server, paths);
    return send;
}

// The next batch is taken first, from the rows no upload holds (these still are held), so that
// its transfer runs while the removal waits for the disk.
PendingUploads::Removal PendingUploads::removeSent(const QList<qint64>& rowIds,
                                                   const QString& temporaryName,
                                                   const std::optional<FtpServer>& nextBatchTo,
                                                   const Paths& paths) {
    Removal removal;
    if (nextBatchTo) {
        removal.next = nextBatch(*nextBatchTo, paths);
    }
    try {
        store_.remove(rowIds, temporaryName);
    } catch (const AppError& error) {
        removal.notRemoved = error.description();
    }
    return removal;
}

void PendingUploads::abandon(const QList<qint64>& rowIds, const QString& temporaryName) {
    store_.abandon(rowIds, temporaryName);
}

void PendingUploads::keepUnsettled(const QString& temporaryName) {
    store_.keepUnsettled(temporaryName);
}

PendingUploads::Batch PendingUploads::nextBatch(const FtpServer& server, const Paths& paths) {
    Batch next;
    if (store_.settling()) {
        next.waitsForSettling = true;
        return next;
    }
    PendingBatch batch;
    try {
        batch = store_.nextBatch();
        next.queueEmpty = batch.isEmpty() && batch.unsendable.isEmpty() && store_.isEmpty();
    } catch (const AppError& error) {
        next.upload.failure = error.description();
        return next;
    }
    if (batch.isEmpty()) {
        next.upload.batch = std::move(batch);
    } else {
        next.upload = handOver(std::move(batch), server, paths);
    }
    return next;
}

// The upload is noted before it starts, and its rename waits until the note says it may happen.
// The client takes the file as it is at this call, before any later job can rebuild it. A file
// that cannot be written stops the upload: an older tmp.dat would not hold these rows.
PendingUploads::Upload PendingUploads::handOver(PendingBatch batch, const FtpServer& server,
                                                const Paths& paths) {
    Upload upload;
    upload.batch = std::move(batch);
    try {
        store_.noteUpload(upload.batch, server);
    } catch (const AppError& error) {
        store_.release(upload.batch.rowIds);
        upload.failure = error.description();
        return upload;
    }
    try {
        TransferFiles::write(paths.appDir, upload.batch.text,
                             TransferKeySetting::fromConfig(paths.configIni));
        UploadGate gate;
        gate.temporaryName = upload.batch.temporaryName;
        gate.beforeRename = [journal = paths.appDir + QStringLiteral("sendtmp.mdb"),
                             name = upload.batch.temporaryName] {
            return UploadJournal::allowRenameIn(journal, Defaults::databasePassword(), name);
        };
        upload.request = client_.upload(server, TransferFiles::scrambledPath(paths.appDir),
                                        upload.batch.remoteName, gate);
    } catch (const AppError& error) {
        store_.abandon(upload.batch.rowIds, upload.batch.temporaryName);
        upload.failure = error.description();
    }
    return upload;
}
