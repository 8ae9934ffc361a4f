#pragma once

#include "central/CentralFilter.h"
#include "query/FoundRecords.h"

#include <QVector>
#include <memory>
#include <optional>
#include <vector>

class PgConnection;
class PgResult;

// Records found in the central table, in the order of their ids: those the filter held when the
// lookup ran (ids up to the largest then), counted then. Their ids are fetched a page at a time
// as the records are read, never all at once, so that a lookup over every station holds no more
// than a page. The connection is theirs alone, so found records outlive a reopening of their
// source and are read while another lookup runs. Records are read a page at a time too, and the
// page around the last record read is kept, so that stepping through them, or reading them all
// in order, asks the server once a page. They are read off the window thread, one read at a
// time.
class CentralFoundRecords final : public FoundRecords {
public:
    static constexpr int kPageIds = 500;
    // Divides kPageIds, so that a page of records takes its ids from one page of ids.
    static constexpr int kPageRecords = 50;

    CentralFoundRecords(std::shared_ptr<PgConnection> connection, CentralFilter filter,
                        qint64 count, qint64 lastId);

    qint64 count() const override { return count_; }
    TestRecord read(qint64 position) override;
    // The server's columns, the station's and the receive time among them.
    QStringList columnNames() const override;
    QVariantList values(qint64 position) override;

private:
    void loadPage(qint64 start);
    const QVariantList& rowAt(qint64 position);
    void loadRecords(qint64 start);
    // A row of the server as a record file holds it: truth values as bool, NULL as null.
    static QVariantList rowOf(const PgResult& result, int row);

    std::shared_ptr<PgConnection> connection_;
    CentralFilter filter_;
    qint64 count_;
    qint64 lastId_;
    // The ids from position pageStart_ on; none before the first read.
    qint64 pageStart_ = -1;
    QVector<qint64> pageIds_;
    // The records from position recordsStart_ on, none for one no longer on the server.
    qint64 recordsStart_ = -1;
    std::vector<std::optional<QVariantList>> records_;
    // Named once, when first asked for.
    mutable QStringList columnNames_;
};
