#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

class RecordSet;

// Tells one stored record from another that shares its `mainid` (two tests ended within one
// second, a data folder copied to another line): SHA-256 over the record table's columns in one
// canonical form, as lower-case hex. The same record gives the same digest whichever file it is
// read back from.
class RecordDigest {
public:
    // `values` are a row's record columns in the table's order, as TableColumns reads them.
    static QString of(const QVector<QVariant>& values);
    // Of the first `columns` fields of the row the record set stands on, as stored.
    static QString ofRow(const RecordSet& row, int columns);

private:
    static QByteArray canonical(const QVariant& value);
};
