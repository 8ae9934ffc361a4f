#include "query/QueryForm.h"

#include <QRegularExpression>

namespace {
// Records keep their date as eight digits, and the record display shows it as "2026-12-14": a
// date typed with "-", "/" or "." between its parts, or without leading zeros, is the same day.
// Any other text is compared as typed.
QString eightDigitDate(const QString& typed) {
    static const QRegularExpression dated(
        QStringLiteral("^(\\d{4})([-/.])(\\d{1,2})\\2(\\d{1,2})$"));
    const QRegularExpressionMatch match = dated.match(typed);
    if (!match.hasMatch()) {
        return typed;
    }
    return match.captured(1) + match.captured(3).rightJustified(2, QLatin1Char('0')) +
           match.captured(4).rightJustified(2, QLatin1Char('0'));
}
} // namespace

QueryConditions QueryForm::conditions() const {
    QueryConditions conditions;
    if (Check[1]) {
        conditions.productNamePrefix = TXT[1];
    }
    if (Check[2]) {
        conditions.productType = TXT[2];
    }
    if (Check[3]) {
        conditions.productNo = TXT[3];
    }
    if (Check[4]) {
        conditions.productBarcode = TXT[4];
    }
    if (Check[5]) {
        const QString first = eightDigitDate(TXT[5]);
        conditions.testDates = {first, TXT[6].isEmpty() ? first : eightDigitDate(TXT[6])};
    }
    if (Check[6]) {
        conditions.allPass = passEntry != kFailedEntry;
    }
    return conditions;
}
