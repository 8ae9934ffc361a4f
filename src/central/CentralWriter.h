#pragma once

#include "central/PgConnection.h"

#include <QString>
#include <QStringList>
#include <vector>

struct OutboxBatch;

// Puts a batch of records into the central table in one statement, which the server commits as
// a whole or not at all. The server keys a record by its station, `mainid` and digest: a record it
// already has is left as it is, so a batch sent again after a lost answer adds nothing, while two
// different records that share a `mainid` are both kept.
class CentralWriter {
public:
    // The outbox ids of the batch's rows that the server neither took nor holds afterwards (a
    // rule or trigger of the server's that drops rows): none of them counts as sent. A row
    // without a station of its own goes as `station`. Raises PgError; nothing of the batch is
    // kept then.
    static std::vector<qint64> insert(PgConnection& connection, const QString& station,
                                      const OutboxBatch& batch);

    // The statement for the given columns of their declared types: one array parameter each for
    // the station, the digest, every column and each part of the record's seal, in that order,
    // which also moves the chain's head the server keeps forward. It gives the 1-based positions of
    // the rows neither inserted nor already held. Raises AppError for a column name that is not a
    // plain identifier.
    static QString statement(const QStringList& columns, const QStringList& types);
    // A value as an element of an array parameter's text form.
    static QByteArray element(const QVariant& value);

private:
    static QString arrayType(const QString& declared);
    static QByteArray array(const std::vector<QByteArray>& elements);
    static std::vector<QByteArray> sealArrays(const OutboxBatch& batch);
    static std::vector<PgConnection::Value> parameters(const QString& station,
                                                       const OutboxBatch& batch);
    static std::vector<qint64> stillMissing(PgConnection& connection, const QString& station,
                                            const OutboxBatch& batch,
                                            const std::vector<qint64>& ids);
};
