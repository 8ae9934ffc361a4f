#pragma once

#include "central/CentralFilter.h"
#include "query/FoundRecords.h"

#include <QVector>
#include <memory>

class PgConnection;

// Records found in the central table, in the order of their ids: those the filter held when the
// lookup ran (ids up to the largest then), counted then. Their ids are fetched a page at a time
// as the records are read, never all at once, so that a lookup over every station holds no more
// than a page. The connection is theirs alone, so found records outlive a reopening of their
// source and are read while another lookup runs.
class CentralFoundRecords final : public FoundRecords {
public:
    static constexpr int kPageIds = 500;

    CentralFoundRecords(std::shared_ptr<PgConnection> connection, CentralFilter filter,
                        qint64 count, qint64 lastId);

    qint64 count() const override { return count_; }
    TestRecord read(qint64 position) override;

private:
    qint64 idAt(qint64 position);
    void loadPage(qint64 start);

    std::shared_ptr<PgConnection> connection_;
    CentralFilter filter_;
    qint64 count_;
    qint64 lastId_;
    // The ids from position pageStart_ on; none before the first read.
    qint64 pageStart_ = -1;
    QVector<qint64> pageIds_;
};
