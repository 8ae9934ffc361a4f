#pragma once

#include "records/SealLink.h"

#include <QStringList>
#include <QVariant>
#include <QVector>
#include <optional>
#include <vector>

// Records read from the outbox to send in one statement: the record table's column names and
// types in their order, and each row with the outbox id that removes it once the server has it,
// the record's digest, the station it belongs to (empty for a row of an older program) and its
// seal (none for a record stored unsealed or by an older program).
struct OutboxBatch {
    struct Row {
        qint64 id = 0;
        QString digest;
        QString station;
        QVector<QVariant> values;
        std::optional<SealLink> seal;

        // The row's own station, or `fallback` for a row of an older program.
        QString stationOr(const QString& fallback) const {
            return station.isEmpty() ? fallback : station;
        }
    };

    QStringList columns;
    // The columns' declared types, as the record table declares them.
    QStringList types;
    std::vector<Row> rows;

    bool isEmpty() const { return rows.empty(); }
    // The row's `mainid`, found among the columns by its name, whatever its case.
    QVariant mainIdOf(const Row& row) const {
        for (qsizetype column = 0; column < columns.size(); ++column) {
            if (columns[column].compare(QLatin1String("mainid"), Qt::CaseInsensitive) == 0) {
                return row.values.value(column);
            }
        }
        return {};
    }
};
