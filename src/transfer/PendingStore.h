#pragma once

#include "platform/Database.h"
#include "platform/RecordSet.h"
#include "records/RecordColumns.h"
#include "transfer/PendingBatch.h"
#include "transfer/UploadJournal.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

struct StoredTest;
struct TestRecord;

// The pending queue, table `record` of sendtmp.mdb, as the end-of-test worker reaches it: one
// connection, used only on the worker's thread. Rows taken for an upload are held by it until
// its end, and no other batch takes them meanwhile; a row leaves the table only by `remove`.
//
// Beside the queue, table `queuemark` names the record file the queue follows (the autosave
// file while transfer is on) and the rowid of its last record queued. The mark moves in the same
// transaction as the rows it covers, so a record is queued once whatever stop comes, and one
// sent and gone from the queue is not queued again.
//
// Table `queuedahead` holds the digest of each queue row written from a test while the followed
// file could not be read: when the file's record of that test is caught up with later, it is
// known as queued already and is not queued a second time. Two different records that share a
// `mainid` have different digests and are both queued.
//
// Table `uploading` is the journal of the uploads under way (UploadJournal): a batch leaves the
// queue in the same transaction as its note, and rows named by a note stay held until their
// upload is settled, also across a stop.
class PendingStore {
public:
    static constexpr int kBatchSize = 20;

    // The record file followed and the rowid of its last record queued.
    struct FollowedFile {
        QString path;
        qint64 lastQueued = 0;
    };

    // Raises the database's errors.
    void open(const QString& path, const QString& password);

    // Appends the test and gives its row's id. Raises AppError; nothing is queued then.
    qint64 WritePending(const TestRecord& test);
    // Appends the test ahead of the followed file, whose record of it the next catch-up passes
    // over. Raises AppError; nothing is queued then.
    qint64 queueAhead(const TestRecord& test);
    // The transfer text of the row just queued for a test, as a later batch would send it; the
    // row is held for the upload. Raises EncodingFailed for a text code page 936 cannot hold,
    // and the record set's errors; the row is not held then.
    PendingBatch queuedTest(qint64 rowId);
    // Up to kBatchSize rows that no upload holds, in queue order, held for this upload.
    PendingBatch nextBatch();
    bool isEmpty();

    // Follows the record file at `path`, and no other. A file not followed yet starts at
    // `lastRowId`: what it held before belongs to no queue. Gives the mark.
    FollowedFile follow(const QString& path, qint64 lastRowId);
    // No record file is followed any more.
    void unfollow();
    std::optional<FollowedFile> followed();
    // Queues records of the followed file, oldest first, and moves its mark to the last of them,
    // all in one transaction. Gives their rows' ids, 0 for a record queued ahead before. Raises
    // AppError; nothing is queued then.
    QList<qint64> queueStored(const std::vector<StoredTest>& records);

    // Names the batch's temporary file and notes its upload to `server` in the journal before
    // it starts. Raises AppError; the upload must not start then.
    void noteUpload(PendingBatch& batch, const FtpServer& server);
    // Uploads of an earlier run, or of this one, that ended without knowing whether their file
    // landed; each is given out once, and kept again with keepUnsettled while the server cannot
    // tell. Their rows stay held meanwhile.
    QList<UploadJournal::Entry> takeUnsettled();
    void keepUnsettled(const QString& temporaryName);
    // Some upload given out by takeUnsettled has not come back yet.
    bool settling() const { return !settling_.isEmpty(); }

    // The server keeps refusing the name this row's record gives its file: no batch of this run
    // takes the row any more; it stays queued for the next run.
    void setAside(qint64 rowId) { setAside_.insert(rowId); }

    // Rows taken for a batch that was never handed to an upload wait for a later send.
    void release(const QList<qint64>& rowIds);
    // The upload did not land: its note goes, and its rows wait for a later send.
    void abandon(const QList<qint64>& rowIds, const QString& temporaryName);
    // The upload landed: its rows, and only those, leave the queue with its note in one
    // transaction.
    void remove(const QList<qint64>& rowIds, const QString& temporaryName);

private:
    RecordSet& table();
    // The row the queue's table stands on, read as every batch reads it.
    TestRecord currentRow();
    bool moveTo(qint64 rowId);
    void execute(const char* sql);
    void execute(const QString& sql, const QVariantList& values);
    bool hasMarkTable();
    bool hasTable(const QString& name);
    bool takeQueuedAhead(const QString& digest);
    void createMarkTable();
    void rollBackQuietly();
    void forgetUpload(const QString& temporaryName);
    bool heldByAnUpload(qint64 rowId) const;

    Database database_;
    std::optional<RecordSet> pending_;
    // Where the queue table's columns stand, matched once per opening.
    std::optional<RecordColumns> columns_;
    QSet<qint64> held_;
    QSet<qint64> setAside_;
    // Every upload noted and not yet ended, by its temporary name, with its rows.
    QHash<QString, QList<qint64>> uploads_;
    QSet<QString> unsettled_;
    QSet<QString> settling_;
};
