/*
 * Splits a product number around its last run of ASCII digits and advances that run as decimal
 * text, so each product gets prefix, next counter, suffix. startUpSetUp (from config.ini) or
 * confirmSetUp (from the operator) switches numbering on or off. advance then hands out the
 * current number and steps the counter, and numberToStore gives the next one for saving. A number
 * without digits becomes a unique number that advance never replaces.
 */
#include "testinfo/ProductNumbering.h"

#include "platform/Prompter.h"
#include "settings/CIniFile.h"

namespace {

const QString kNoDigitsQuestion =
    QStringLiteral("系统无法提取有效数字位，是否继续使用自动编号功能？");
const QString kUniqueNumberNotice = QStringLiteral("系统记录测试结果将使用唯一的编号：");

// Full-width digits and every other character are not digits of the counter.
bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

bool ProductNumbering::split(const QString& productNo) {
    qsizetype counterEnd = productNo.size();
    // Trailing non-digits are skipped first: for "AB12C7x" counterEnd stops at 6, the counter is
    // "7", the prefix "AB12C" and the suffix "x".
    while (counterEnd > 0 && !isAsciiDigit(productNo[counterEnd - 1])) {
        --counterEnd;
    }
    if (counterEnd == 0) {
        prefix_.clear();
        counter_.clear();
        suffix_ = productNo;
        return false;
    }
    qsizetype counterStart = counterEnd;
    while (counterStart > 0 && isAsciiDigit(productNo[counterStart - 1])) {
        --counterStart;
    }
    prefix_ = productNo.left(counterStart);
    counter_ = productNo.mid(counterStart, counterEnd - counterStart);
    suffix_ = productNo.mid(counterEnd);
    // The format records the counter's width, so leading zeros survive advancing: "007" gives
    // "000" and then "008".
    format_ = QString(counter_.size(), QLatin1Char('0'));
    uniqueNumber_.clear();
    return true;
}

void ProductNumbering::startUpSetUp(const QString& configIniPath, const QString& storedProductNo) {
    CIniFile ini;
    ini.SpecifyIni(configIniPath);
    if (ini.ReadInt(QStringLiteral("system"), QStringLiteral("autoadd")) != 1) {
        autoNumbering_ = false;
        return;
    }
    autoNumbering_ = true;
    if (!split(storedProductNo)) {
        // The whole digitless number is kept as the unique number, which stops advance from giving
        // any number.
        uniqueNumber_ = storedProductNo;
    }
}

bool ProductNumbering::confirmSetUp(bool autoAddChosen, const QString& productNo,
                                    Prompter& prompter) {
    if (!autoAddChosen) {
        autoNumbering_ = false;
        return false;
    }
    autoNumbering_ = true;
    if (split(productNo)) {
        return true;
    }
    if (prompter.message(kInfoTitle, kNoDigitsQuestion, PromptIcon::Information,
                         PromptButtons::YesNo) == PromptAnswer::Yes) {
        prompter.notice(kUniqueNumberNotice + productNo, PromptIcon::Information);
        uniqueNumber_ = productNo;
        return true;
    }
    autoNumbering_ = false;
    return false;
}

std::optional<QString> ProductNumbering::advance() {
    // While a unique number is set, nothing advances and the caller gets no number.
    if (!autoNumbering_ || !uniqueNumber_.isEmpty()) {
        return std::nullopt;
    }
    const QString number = composedNumber();
    // The number handed out is the one composed before the step, so the counter now already holds
    // the next number.
    counter_ = nextCounter(counter_, format_.size());
    return number;
}

QString ProductNumbering::composedNumber() const {
    return prefix_ + counter_ + suffix_;
}

std::optional<QString> ProductNumbering::numberToStore() const {
    if (!autoNumbering_) {
        return std::nullopt;
    }
    return composedNumber();
}

// Decimal addition on the digits themselves: no integer type limits the counter's length.
QString ProductNumbering::nextCounter(const QString& counter, qsizetype minimumWidth) {
    // Example: "0999" with width 4 turns its three nines to zeros, then the 0 becomes 1, giving
    // "1000". "99" carries past every digit and becomes "100", one digit wider than before.
    QString next = counter;
    qsizetype position = next.size();
    while (position > 0) {
        --position;
        if (next[position] != QLatin1Char('9')) {
            // Digits 0 to 8 are consecutive code points, so adding one gives the next digit.
            next[position] = QChar(next[position].unicode() + 1);
            return next.rightJustified(minimumWidth, QLatin1Char('0'));
        }
        next[position] = QLatin1Char('0');
    }
    next.prepend(QLatin1Char('1'));
    return next.rightJustified(minimumWidth, QLatin1Char('0'));
}
