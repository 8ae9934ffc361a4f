#pragma once

#include <QStringList>
#include <QVariant>
#include <QVector>
#include <vector>

// Records read from the outbox to send in one statement: the record table's column names in
// their order, and each row with the outbox id that removes it once the server has it.
struct OutboxBatch {
    struct Row {
        qint64 id = 0;
        QVector<QVariant> values;
    };

    QStringList columns;
    std::vector<Row> rows;

    bool isEmpty() const { return rows.empty(); }
};
