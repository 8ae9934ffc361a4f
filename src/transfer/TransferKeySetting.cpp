/*
 * Reads ScrambleKey from config.ini through CIniFile, at most 32 bytes of it. A blank value gives
 * the default key; any other text must parse.
 */
#include "transfer/TransferKeySetting.h"

#include "common/AppError.h"
#include "settings/CIniFile.h"
#include "transfer/TransferKey.h"

#include <optional>

namespace {
constexpr int kValueBytes = 32;
}

quint8 TransferKeySetting::fromConfig(const QString& configIniPath) {
    CIniFile ini;
    ini.SpecifyIni(configIniPath);
    const QString stored =
        ini.ReadString(QStringLiteral("transfer"), QStringLiteral("ScrambleKey"), kValueBytes);
    // A value of blanks only counts as unset rather than as invalid.
    if (stored.trimmed().isEmpty()) {
        return TransferKey::defaultKey();
    }
    const std::optional<quint8> key = TransferKey::parse(stored);
    if (!key) {
        // The message quotes the trimmed value.
        throw AppError(ErrorNumber::InvalidSetting,
                       QStringLiteral("config.ini 中的传输密钥“%1”无效（应为 0 到 255 的整数）")
                           .arg(stored.trimmed()));
    }
    return *key;
}
