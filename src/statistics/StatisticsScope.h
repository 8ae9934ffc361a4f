#pragma once

#include <QString>
#include <optional>

// Which tests a statistics run counts: a range of test dates and, optionally, one product and
// one production line. Texts are compared as stored, character by character.
struct StatisticsScope {
    // Eight-digit test dates "yyyymmdd", both included.
    QString firstDate;
    QString lastDate;
    // The product name begins with this text; the text has no wildcards.
    std::optional<QString> productNamePrefix;
    std::optional<QString> productType;
    std::optional<QString> lineNo;

    // A single day is shown hour by hour, a longer range day by day.
    bool singleDay() const { return firstDate == lastDate; }
};
