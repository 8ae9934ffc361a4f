#include "central/CentralFoundRecords.h"

#include "central/PgConnection.h"
#include "central/PgError.h"
#include "records/RecordColumns.h"

#include <QStringList>

CentralFoundRecords::CentralFoundRecords(std::shared_ptr<PgConnection> connection,
                                         QVector<qint64> ids)
    : connection_(std::move(connection)), ids_(std::move(ids)) {}

TestRecord CentralFoundRecords::read(qint64 position) {
    if (position < 0 || position >= count()) {
        throw AppError(ErrorNumber::NoCurrentRecord,
                       QStringLiteral("没有第 %1 条记录。").arg(position + 1));
    }
    const PgResult row = connection_->exec(QStringLiteral("SELECT * FROM record WHERE id = $1"),
                                           {QByteArray::number(ids_.at(position))});
    if (row.rows() != 1) {
        throw AppError(ErrorNumber::NoCurrentRecord,
                       QStringLiteral("第 %1 条记录已不在中心数据库中。").arg(position + 1));
    }
    QStringList names;
    for (int column = 0; column < row.columns(); ++column) {
        names.append(row.name(column));
    }
    return RecordColumns(names).read([&row](int column) -> QVariant {
        if (row.isNull(0, column)) {
            return {};
        }
        const QString text = row.text(0, column);
        return row.isBoolean(column) ? QVariant(text == QLatin1String("t")) : QVariant(text);
    });
}
