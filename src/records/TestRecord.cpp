/*
 * Decides item and record verdicts from the stored columns, turns a finished slot into a stored
 * item, and converts between the record key, shown dates and stored dates. The methods are static
 * or read only the record, so no call order matters.
 */
#include "records/TestRecord.h"

#include "tester/TestSlot.h"

namespace {
// Keeps only digit characters, so "09:05:07" gives "090507".
QString digitsOf(const QString& text) {
    QString digits;
    for (const QChar c : text) {
        if (c.isDigit()) {
            digits += c;
        }
    }
    return digits;
}
} // namespace

TestRecord::Verdict TestRecord::Item::verdict() const {
    if (!tested()) {
        return Verdict::NotTested;
    }
    return passed ? Verdict::Passed : Verdict::Failed;
}

bool TestRecord::passed() const {
    for (const Item& item : items) {
        // Slots with kind 0 are skipped, so a record with no item in use counts as passed.
        if (item.inUse() && item.verdict() != Verdict::Passed) {
            return false;
        }
    }
    return true;
}

bool TestRecord::isTested(int kind, bool passed, const QString& output, const QString& measured) {
    return kind != 0 && (passed || !output.trimmed().isEmpty() || !measured.trimmed().isEmpty());
}

QString TestRecord::verdictName(Verdict verdict) {
    switch (verdict) {
    case Verdict::Passed:
        return QStringLiteral("合格");
    case Verdict::Failed:
        return QStringLiteral("不合格");
    case Verdict::NotTested:
        break;
    }
    return QStringLiteral("未测");
}

TestRecord::Item TestRecord::itemOf(const TestSlot& slot) {
    Item item;
    item.kind = slot.Kind;
    item.time = slot.ParamTime.trimmed();
    item.first = slot.ParamFirst.trimmed();
    item.second = slot.ParamSecond.trimmed();
    item.third = slot.ParamThird.trimmed();
    // An unreached slot keeps only its parameters; with passed false and empty readings, isTested
    // reports it as not tested.
    if (slot.untested()) {
        item.passed = false;
        return item;
    }
    item.output = slot.MeasuredSet.trimmed();
    item.measured = slot.MeasuredValue.trimmed();
    // A slot without an item is stored as passed, as the tables store it.
    item.passed = slot.Passed || slot.Kind == 0;
    return item;
}

QString TestRecord::keyOf(const QString& corporationNo, const QString& testDate,
                          const QString& testTime, const QString& productNo) {
    // For example, "A01", "20120315", "09:05:07" and "P7" give "A0120120315090507P7".
    return corporationNo + testDate + digitsOf(testTime) + productNo;
}

QString TestRecord::keyOn(const QDate& day) const {
    return keyOf(corporationNo, day.toString(QStringLiteral("yyyyMMdd")), testTime, productNo);
}

QString TestRecord::storedDate(const QString& shown) {
    const QDate date = QDate::fromString(shown.trimmed(), QStringLiteral("yyyy-MM-dd"));
    // A date not in "yyyy-MM-dd" form falls back to its digits, so "2012/3/5" gives "201235".
    return date.isValid() ? date.toString(QStringLiteral("yyyyMMdd")) : digitsOf(shown);
}

QString TestRecord::shownDate(const QString& stored) {
    if (stored.isEmpty()) {
        return {};
    }
    return stored.mid(0, 4) + QLatin1Char('-') + stored.mid(4, 2) + QLatin1Char('-') +
           stored.mid(6, 2);
}
