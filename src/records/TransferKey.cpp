/*
 * Reads the transfer scramble key from config.ini. It falls back to the default for a missing or
 * blank value and rejects anything that is not a decimal number from 0 to 255.
 */
#include "records/TransferKey.h"

#include "common/AppError.h"
#include "settings/CIniFile.h"

namespace {
constexpr int kValueBytes = 32;
}

std::optional<quint8> TransferKey::parse(const QString& text) {
    const QString digits = text.trimmed();
    // Any non-digit rejects the text, so signs and hex forms fail; an empty text passes this loop,
    // but toInt then fails on it.
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
    }
    bool ok = false;
    const int value = digits.toInt(&ok);
    // An overlong digit string fails in toInt; "300" passes toInt but does not fit in one byte.
    if (!ok || value > 255) {
        return std::nullopt;
    }
    return static_cast<quint8>(value);
}

quint8 TransferKey::fromConfig(const QString& configIniPath) {
    CIniFile ini;
    ini.SpecifyIni(configIniPath);
    const QString stored =
        ini.ReadString(QStringLiteral("transfer"), QStringLiteral("ScrambleKey"), kValueBytes);
    if (stored.trimmed().isEmpty()) {
        return defaultKey();
    }
    const std::optional<quint8> key = parse(stored);
    if (!key) {
        throw AppError(ErrorNumber::InvalidSetting,
                       QStringLiteral("config.ini 中的传输密钥“%1”无效（应为 0 到 255 的整数）")
                           .arg(stored.trimmed()));
    }
    return *key;
}
