#include "records/RecordDigest.h"

#include "platform/RecordSet.h"

#include <QCryptographicHash>

// Each value is its text with its length in front, and NULL a mark no length can be, so that no
// two different rows share a canonical form. A yes/no reads as 1 or 0 whether the file stores it
// as a truth value or as a number.
QByteArray RecordDigest::canonical(const QVariant& value) {
    if (value.isNull()) {
        return QByteArrayLiteral("-;");
    }
    const QByteArray text = value.typeId() == QMetaType::Bool
                                ? QByteArray(value.toBool() ? "1" : "0")
                                : value.toString().toUtf8();
    return QByteArray::number(text.size()) + ':' + text + ';';
}

QString RecordDigest::of(const QVector<QVariant>& values) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QVariant& value : values) {
        hash.addData(canonical(value));
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString RecordDigest::ofRow(const RecordSet& row, int columns) {
    QVector<QVariant> values;
    values.reserve(columns);
    for (int column = 0; column < columns; ++column) {
        values.append(row.Fields(column));
    }
    return of(values);
}
