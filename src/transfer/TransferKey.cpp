/*
 * Accepts only decimal digits, after trimming, with a value up to 255.
 */
#include "transfer/TransferKey.h"

std::optional<quint8> TransferKey::parse(const QString& text) {
    const QString digits = text.trimmed();
    // Rejects signs that toInt would take, such as "-1". Empty text fails toInt.
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
    }
    bool ok = false;
    const int value = digits.toInt(&ok);
    if (!ok || value > 255) {
        return std::nullopt;
    }
    return static_cast<quint8>(value);
}
