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

    // The statement for the given columns of their declared types: the station, then one array
    // parameter a column. Raises AppError for a column name that is not a plain identifier.
    static QString statement(const QStringList& columns, const QStringList& types);
    // A value as an element of an array parameter's text form.
    static QByteArray element(const QVariant& value);

private:
    static QString arrayType(const QString& declared);
};
