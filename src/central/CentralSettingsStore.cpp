/*
 * Reads and writes section "central" of config.ini. Each call opens its own CIniFile on the stored
 * path, so nothing is cached between calls. The static checks need no SecretBox. load() and
 * store() open and seal the password with the box, and sealClearPassword() seals a clear one in
 * place.
 */
#include "central/CentralSettingsStore.h"

#include "common/AppError.h"
#include "platform/SecretBox.h"
#include "settings/CIniFile.h"

#include <utility>

namespace {
const QString kSection = QStringLiteral("central");
const QString kPasswordKey = QStringLiteral("password");
constexpr int kValueBytes = 1024;

QString storedPassword(const QString& configIniPath) {
    CIniFile ini;
    ini.SpecifyIni(configIniPath);
    // The raw text as stored, sealed or clear, trimmed.
    return ini.ReadString(kSection, kPasswordKey, kValueBytes).trimmed();
}
} // namespace

CentralSettingsStore::CentralSettingsStore(const SecretBox& box, QString configIniPath)
    : box_(box), configIniPath_(std::move(configIniPath)) {}

bool CentralSettingsStore::isEnabled(const QString& configIniPath) {
    CIniFile ini;
    ini.SpecifyIni(configIniPath);
    // Only the exact text "1" turns sending on; anything else, or no key, leaves it off.
    return ini.ReadString(kSection, QStringLiteral("enabled"), kValueBytes).trimmed() ==
           QLatin1String("1");
}

bool CentralSettingsStore::holdsClearPassword(const QString& configIniPath) {
    const QString stored = storedPassword(configIniPath);
    // No password at all is not a clear password.
    return !stored.isEmpty() && !SecretBox::isSealed(stored);
}

void CentralSettingsStore::sealClearPassword() const {
    if (!holdsClearPassword(configIniPath_)) {
        return;
    }
    CIniFile ini;
    ini.SpecifyIni(configIniPath_);
    // Reads the clear text again and writes back its sealed form under the same key only.
    if (!ini.WriteString(kSection, kPasswordKey, box_.seal(storedPassword(configIniPath_)))) {
        throw AppError(ErrorNumber::FileAccess,
                       QStringLiteral("中心数据库口令不能加密写入 ") + configIniPath_);
    }
}

CentralSettings CentralSettingsStore::load() const {
    CIniFile ini;
    ini.SpecifyIni(configIniPath_);
    // A blank or whitespace-only key gives the default: an empty sslmode loads as verify-full.
    const auto read = [&ini](const char* key, const QString& fallback) {
        const QString value = ini.ReadString(kSection, QLatin1String(key), kValueBytes).trimmed();
        return value.isEmpty() ? fallback : value;
    };
    const CentralSettings defaults;
    CentralSettings settings;
    settings.enabled = isEnabled(configIniPath_);
    settings.host = read("host", defaults.host);
    settings.port = read("port", defaults.port);
    settings.database = read("database", defaults.database);
    settings.user = read("user", defaults.user);
    settings.station = read("station", defaults.station);
    settings.sslmode = read("sslmode", defaults.sslmode);
    settings.caFile = read("CAfile", defaults.caFile);
    // A password the box cannot open raises AppError and loads as empty.
    try {
        settings.password = box_.open(storedPassword(configIniPath_));
    } catch (const AppError&) {
        settings.password.clear();
    }
    return settings;
}

void CentralSettingsStore::store(const CentralSettings& settings) const {
    CIniFile ini;
    ini.SpecifyIni(configIniPath_);
    // Trimmed as load() trims them. The password is always written sealed, and "enabled" as 1 or
    // 0.
    const std::pair<const char*, QString> values[] = {
        {"enabled", settings.enabled ? QStringLiteral("1") : QStringLiteral("0")},
        {"host", settings.host.trimmed()},
        {"port", settings.port.trimmed()},
        {"database", settings.database.trimmed()},
        {"user", settings.user.trimmed()},
        {"station", settings.station.trimmed()},
        {"sslmode", settings.sslmode.trimmed()},
        {"CAfile", settings.caFile.trimmed()},
        {"password", box_.seal(settings.password)},
    };
    for (const auto& [key, value] : values) {
        // Stops at the first key that cannot be written; the keys before it stay written.
        if (!ini.WriteString(kSection, QLatin1String(key), value)) {
            throw AppError(ErrorNumber::FileAccess,
                           QStringLiteral("中心数据库设定不能写入 ") + configIniPath_);
        }
    }
}
