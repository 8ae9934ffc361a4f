#include "query/RecordCsvExport.h"

#include "common/AppError.h"
#include "platform/Database.h"
#include "platform/SqliteStatement.h"
#include "platform/TableColumns.h"
#include "query/CsvWriter.h"

void RecordCsvExport::write(Database& database, const QString& condition,
                            const QVariantList& values, QIODevice& out) {
    const TableColumns columns(database.handle(), QStringLiteral("record"));
    const QString where = condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition;
    SqliteStatement select(
        database.handle(),
        QStringLiteral("SELECT * FROM %1%2 ORDER BY rowid").arg(columns.quotedTable(), where),
        ErrorNumber::DatabaseQuery);
    select.bindAll(values);
    CsvWriter csv(out);
    for (int i = 0; i < columns.count(); ++i) {
        csv.field(columns.name(i));
    }
    csv.endRow();
    while (select.step()) {
        for (int i = 0; i < columns.count(); ++i) {
            csv.field(select.columnText(i));
        }
        csv.endRow();
    }
    csv.finish();
}
