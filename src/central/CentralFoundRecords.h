#pragma once

#include "query/FoundRecords.h"

#include <QVector>
#include <memory>

class PgConnection;

// Records found in the central table: the ids the lookup found, in the order received, each
// record read by its id when it is shown. The connection is shared, so found records outlive a
// reopening of their source.
class CentralFoundRecords final : public FoundRecords {
public:
    CentralFoundRecords(std::shared_ptr<PgConnection> connection, QVector<qint64> ids);

    qint64 count() const override { return ids_.size(); }
    TestRecord read(qint64 position) override;

private:
    std::shared_ptr<PgConnection> connection_;
    QVector<qint64> ids_;
};
