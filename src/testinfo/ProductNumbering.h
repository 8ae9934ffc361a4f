#pragma once

#include <QString>
#include <optional>

class Prompter;

// Automatic product numbering: the stored product number is split into a fixed prefix, a
// decimal counter and a fixed suffix, and every new product gets the next number. The counter
// is kept as its digits, so a counter of any length advances exactly.
class ProductNumbering {
public:
    // Only the ASCII digits count; the counter is the last run of them. Sets the prefix, counter
    // and suffix, and tells whether a counter was found. Without one the whole number becomes
    // the suffix, so the composed number is the number itself.
    bool split(const QString& productNo);

    // Start-up: numbering is on only when "autoadd" of config.ini is 1. A number without digits
    // is then used unchanged by every test.
    void startUpSetUp(const QString& configIniPath, const QString& storedProductNo);

    // Confirming the test-information window. For a number without digits the operator is asked
    // whether to go on with it as the one number of every test. Tells whether numbering is on.
    bool confirmSetUp(bool autoAddChosen, const QString& productNo, Prompter& prompter);

    // At the start of a new product: the number the starting test gets, when numbering gives
    // one; the counter then already holds the next number.
    std::optional<QString> advance();

    QString composedNumber() const;
    // What the exit stores as the product number: the next number, only while numbering is on.
    std::optional<QString> numberToStore() const;

    bool AutoNumbering() const { return autoNumbering_; }
    const QString& NumberPrefix() const { return prefix_; }
    const QString& NumberCounter() const { return counter_; }
    const QString& NumberSuffix() const { return suffix_; }
    const QString& NumberFormat() const { return format_; }
    const QString& UniqueNumber() const { return uniqueNumber_; }

    // The decimal value of `counter` plus one, written with at least `minimumWidth` digits.
    static QString nextCounter(const QString& counter, qsizetype minimumWidth);

private:
    bool autoNumbering_ = false;
    QString prefix_;
    QString counter_;
    QString suffix_;
    QString format_;
    QString uniqueNumber_;
};
