#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

// Tells one stored record from another that shares its `mainid` (two tests ended within one
// second, a data folder copied to another line): SHA-256 over the record table's columns in one
// canonical form, as lower-case hex. The same record gives the same digest whichever file it is
// read back from.
class RecordDigest {
public:
    // `values` are a row's record columns in the table's order, as TableColumns reads them.
    static QString of(const QVector<QVariant>& values);

private:
    static QByteArray canonical(const QVariant& value);
};
