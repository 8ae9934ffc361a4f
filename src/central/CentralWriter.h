#pragma once

#include "central/PgConnection.h"

#include <QString>
#include <QStringList>

struct OutboxBatch;

// Puts a batch of records into the central table in one statement, which the server commits as
// a whole or not at all. A record the server already has from this station is left as it is, so
// a batch sent again after a lost answer adds nothing.
class CentralWriter {
public:
    // Raises PgError; nothing of the batch is kept then.
    static qint64 insert(PgConnection& connection, const QString& station,
                         const OutboxBatch& batch);

    // The statement for `rows` rows of the given columns, station first; every value a
    // parameter. Raises AppError for a column name that is not a plain identifier.
    static QString statement(const QStringList& columns, int rows);
    static PgConnection::Value valueOf(const QVariant& value);
};
