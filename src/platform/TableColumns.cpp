#include "platform/TableColumns.h"

#include "common/AppError.h"
#include "platform/SqliteStatement.h"

TableColumns::TableColumns(sqlite3* db, const QString& table)
    : table_(canonicalTableName(db, table)) {
    SqliteStatement info(db, QStringLiteral("SELECT name, type FROM pragma_table_info(?)"),
                         ErrorNumber::DatabaseQuery);
    info.bind(1, table_);
    while (info.step()) {
        names_.append(info.column(0).toString());
        // A declared type that contains BOOL in any case counts, such as BOOLEAN or bool.
        isYesNo_.append(
            info.column(1).toString().contains(QLatin1String("BOOL"), Qt::CaseInsensitive));
    }
}

QString TableColumns::quotedTable() const {
    return quoted(table_);
}

QString TableColumns::quotedName(int position) const {
    return quoted(names_[position]);
}

int TableColumns::position(const QString& name) const {
    for (int i = 0; i < count(); ++i) {
        // Returns the first name that is equal in any case, so "ID" finds "id".
        if (names_[i].compare(name, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    throw AppError(ErrorNumber::NoSuchField,
                   QStringLiteral("在表“%1”中找不到字段“%2”。").arg(table_, name));
}

void TableColumns::checkPosition(int position) const {
    if (position < 0 || position >= count()) {
        throw AppError(ErrorNumber::NoSuchField,
                       QStringLiteral("表“%1”没有第 %2 个字段。").arg(table_).arg(position));
    }
}

QVector<QVariant> TableColumns::readRow(const SqliteStatement& statement, int first) const {
    QVector<QVariant> row;
    row.reserve(count());
    for (int i = 0; i < count(); ++i) {
        QVariant value = statement.column(first + i);
        // NULL stays invalid; any nonzero number reads as true, so a stored 2 becomes true.
        if (isYesNo_[i] && value.isValid()) {
            value = QVariant(value.toLongLong() != 0);
        }
        row.append(value);
    }
    return row;
}

QString TableColumns::quoted(const QString& identifier) {
    QString escaped = identifier;
    // Doubles each double quote: a"b becomes "a""b".
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString TableColumns::canonicalTableName(sqlite3* db, const QString& table) {
    // COLLATE NOCASE folds only ASCII letters; the name comes back as the schema spells it.
    SqliteStatement find(db,
                         QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND "
                                        "name = ? COLLATE NOCASE"),
                         ErrorNumber::DatabaseQuery);
    find.bind(1, table);
    if (!find.step()) {
        throw AppError(ErrorNumber::NoSuchTable, QStringLiteral("找不到表“%1”。").arg(table));
    }
    return find.column(0).toString();
}
