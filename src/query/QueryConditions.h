#pragma once

#include <QString>
#include <optional>
#include <utility>

// What a record query asks for: up to six conditions, all of which a record must meet. Texts are
// compared as they are, character by character.
struct QueryConditions {
    // The product name begins with this text; the text has no wildcards.
    std::optional<QString> productNamePrefix;
    std::optional<QString> productType;
    std::optional<QString> productNo;
    std::optional<QString> productBarcode;
    // The first and last eight-digit test dates, both included.
    std::optional<std::pair<QString, QString>> testDates;
    std::optional<bool> allPass;

    bool isEmpty() const;
};
