/*
 * Builds the WHERE condition of a central-table query. Each condition that is set adds one clause,
 * its value going in as a numbered parameter, and the clauses are joined with AND. The product
 * name becomes an escaped LIKE prefix.
 */
#include "central/CentralFilter.h"

#include "query/QueryConditions.h"

#include <QStringList>

namespace {
class Builder {
public:
    // Each `$?` in the clause becomes the number of the value just added, so parameters run $1,
    // $2, … in the order the clauses are added; a date range adds two.
    void add(const QString& clause, const QString& value) {
        values_.push_back(value.toUtf8());
        QString numbered = clause;
        clauses_.append(numbered.replace(QStringLiteral("$?"),
                                         QStringLiteral("$") + QString::number(values_.size())));
    }
    CentralFilter done() {
        // With no conditions and no station the condition is TRUE, which matches every row.
        return {clauses_.isEmpty() ? QStringLiteral("TRUE")
                                   : clauses_.join(QStringLiteral(" AND ")),
                std::move(values_)};
    }

private:
    QStringList clauses_;
    std::vector<PgConnection::Value> values_;
};
} // namespace

QString CentralFilter::likePrefix(const QString& text) {
    QString escaped;
    // Each backslash, percent sign and underscore gets a backslash before it, to match the
    // clause's ESCAPE '\\'; for example, A_1 becomes A\_1%.
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) {
            escaped += QLatin1Char('\\');
        }
        escaped += c;
    }
    return escaped + QLatin1Char('%');
}

CentralFilter CentralFilter::of(const QueryConditions& conditions, const QString& station) {
    Builder builder;
    if (!station.isEmpty()) {
        builder.add(QStringLiteral("station = $?"), station);
    }
    if (conditions.productNamePrefix) {
        builder.add(QStringLiteral("productname LIKE $? ESCAPE '\\'"),
                    likePrefix(*conditions.productNamePrefix));
    }
    if (conditions.productType) {
        builder.add(QStringLiteral("producttype = $?"), *conditions.productType);
    }
    if (conditions.productNo) {
        builder.add(QStringLiteral("productno = $?"), *conditions.productNo);
    }
    if (conditions.productBarcode) {
        builder.add(QStringLiteral("productbarcode = $?"), *conditions.productBarcode);
    }
    if (conditions.testDates) {
        builder.add(QStringLiteral("testdate >= $?"), conditions.testDates->first);
        builder.add(QStringLiteral("testdate <= $?"), conditions.testDates->second);
    }
    if (conditions.allPass) {
        builder.add(QStringLiteral("allpass = $?"),
                    *conditions.allPass ? QStringLiteral("true") : QStringLiteral("false"));
    }
    return builder.done();
}
