#include "query/RecordFileFilter.h"

#include <QStringList>
#include <vector>

namespace {
enum class Condition { Barcode, ProductNo, TestDate, ProductType, ProductName, Verdict };

// The condition that looks up through its index, chosen among those asked for.
Condition leader(const QueryConditions& c) {
    if (c.productBarcode) {
        return Condition::Barcode;
    }
    if (c.productNo) {
        return Condition::ProductNo;
    }
    if (c.testDates) {
        return Condition::TestDate;
    }
    if (c.productType) {
        return Condition::ProductType;
    }
    if (c.productNamePrefix) {
        return Condition::ProductName;
    }
    return Condition::Verdict;
}
} // namespace

// Terms in the query window's fixed order. A unary + keeps a column from being looked up through
// its index and changes nothing else: its comparison and collation stay the column's.
class RecordFileFilter::Builder {
public:
    explicit Builder(Condition leader) : leader_(leader) {}

    void add(Condition condition, const char* column, const char* comparison,
             const QVariantList& values = {}) {
        const QString name =
            (condition == leader_ ? QString() : QStringLiteral("+")) + QLatin1String(column);
        terms_.append(name + QLatin1Char(' ') + QLatin1String(comparison));
        values_ += values;
    }

    RecordFileFilter filter() const { return {terms_.join(QStringLiteral(" AND ")), values_}; }

private:
    Condition leader_;
    QStringList terms_;
    QVariantList values_;
};

RecordFileFilter RecordFileFilter::of(const QueryConditions& c) {
    // The database holds only well-formed text, so a text that is not can match nothing; turned
    // into UTF-8 it would match a replacement character instead.
    if (anyInvalidText(c)) {
        return {QStringLiteral("0"), {}};
    }
    Builder builder(leader(c));
    if (c.productNamePrefix) {
        builder.add(Condition::ProductName, "productname", ">= ?", {*c.productNamePrefix});
        const QString end = prefixEnd(*c.productNamePrefix);
        if (!end.isEmpty()) {
            builder.add(Condition::ProductName, "productname", "< ?", {end});
        }
    }
    if (c.productType) {
        builder.add(Condition::ProductType, "producttype", "= ?", {*c.productType});
    }
    if (c.productNo) {
        builder.add(Condition::ProductNo, "productno", "= ?", {*c.productNo});
    }
    if (c.productBarcode) {
        builder.add(Condition::Barcode, "productbarcode", "= ?", {*c.productBarcode});
    }
    if (c.testDates) {
        const auto& [first, last] = *c.testDates;
        if (first == last) {
            builder.add(Condition::TestDate, "testdate", "= ?", {first});
        } else {
            builder.add(Condition::TestDate, "testdate", ">= ?", {first});
            builder.add(Condition::TestDate, "testdate", "<= ?", {last});
        }
    }
    if (c.allPass) {
        builder.add(Condition::Verdict, "allpass", *c.allPass ? "<> 0" : "= 0");
    }
    return builder.filter();
}

// Text compares by code point (UTF-8 bytes in the database), so raising the last code point gives
// the first text after every text with this prefix; the surrogate range is no code point of text.
QString RecordFileFilter::prefixEnd(const QString& prefix) {
    std::vector<char32_t> points;
    for (const char32_t point : prefix.toUcs4()) {
        points.push_back(point);
    }
    while (!points.empty() && points.back() == 0x10FFFF) {
        points.pop_back();
    }
    if (points.empty()) {
        return {};
    }
    char32_t& last = points.back();
    last = last == 0xD7FF ? 0xE000 : last + 1;
    return QString::fromUcs4(points.data(), qsizetype(points.size()));
}

bool RecordFileFilter::anyInvalidText(const QueryConditions& c) {
    QStringList texts;
    for (const std::optional<QString>& text :
         {c.productNamePrefix, c.productType, c.productNo, c.productBarcode}) {
        if (text) {
            texts.append(*text);
        }
    }
    if (c.testDates) {
        texts << c.testDates->first << c.testDates->second;
    }
    for (const QString& text : texts) {
        if (!text.isValidUtf16()) {
            return true;
        }
    }
    return false;
}
