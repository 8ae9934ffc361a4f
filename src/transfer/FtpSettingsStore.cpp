/*
 * Keeps the FTP settings in two places: the SoftSet row holds the fields and the password, sealed
 * through the SecretBox, while config.ini holds the encryption choice. load reads both and leaves
 * a password that does not open empty; server opens it strictly and turns the settings into an
 * FtpServer through serverOf. store writes config.ini before it assigns anything in the row, while
 * the switched-off and sealing paths only seal a clear password before storing the row.
 */
#include "transfer/FtpSettingsStore.h"

#include "common/AppError.h"
#include "platform/SecretBox.h"
#include "settings/CIniFile.h"
#include "settings/SoftSet.h"

namespace {
const QString kSection = QStringLiteral("transfer");
const QString kSecureKey = QStringLiteral("FTPS");
const QString kCaFileKey = QStringLiteral("CAfile");
// The size given to ReadString for each config.ini value.
constexpr int kPathBytes = 4096;

QString field(const char* name) {
    return QLatin1String(name);
}
} // namespace

FtpSettingsStore::FtpSettingsStore(SoftSet& softSet, const SecretBox& box,
                                   const QString& configIniPath)
    : softSet_(softSet), box_(box), configIniPath_(configIniPath) {}

FtpSettings FtpSettingsStore::load() const {
    FtpSettings settings;
    settings.FTPen = softSet_.yesNo(field(SoftSetField::FTPen));
    settings.AutoSend = softSet_.yesNo(field(SoftSetField::AutoSend));
    settings.FTPaddress = softSet_.text(field(SoftSetField::FTPaddress));
    settings.FTPport = softSet_.text(field(SoftSetField::FTPport));
    settings.FTPuserID = softSet_.text(field(SoftSetField::FTPuserID));
    // passwordUnreadable tries the same open first, so a password that does not open loads empty
    // instead of raising.
    settings.FTPpassword = passwordUnreadable() ? QString() : box_.open(storedPassword());
    settings.FTPpath = softSet_.text(field(SoftSetField::FTPpath));
    CIniFile ini;
    ini.SpecifyIni(configIniPath_);
    // Only "1" after trimming turns encryption on; any other value, such as "0" or "true", leaves
    // it off.
    settings.secure =
        ini.ReadString(kSection, kSecureKey, kPathBytes).trimmed() == QLatin1String("1");
    settings.caFile = ini.ReadString(kSection, kCaFileKey, kPathBytes).trimmed();
    return settings;
}

QString FtpSettingsStore::storedPassword() const {
    return softSet_.text(field(SoftSetField::FTPpassword));
}

bool FtpSettingsStore::passwordStoredInClear() const {
    return !SecretBox::isSealed(storedPassword());
}

// Any AppError from open counts as unreadable; other exceptions pass through to the caller.
bool FtpSettingsStore::passwordUnreadable() const {
    try {
        box_.open(storedPassword());
        return false;
    } catch (const AppError&) {
        return true;
    }
}

FtpServer FtpSettingsStore::server() const {
    FtpSettings settings = load();
    // Opened again without a catch, so here a password that does not open raises instead of
    // loading empty.
    settings.FTPpassword = box_.open(storedPassword());
    return serverOf(settings);
}

void FtpSettingsStore::store(const FtpSettings& settings) {
    CIniFile ini;
    ini.SpecifyIni(configIniPath_);
    // When the first write fails the second is not tried; either failure raises before any SoftSet
    // field is assigned.
    if (!ini.WriteString(kSection, kSecureKey,
                         settings.secure ? QStringLiteral("1") : QStringLiteral("0")) ||
        !ini.WriteString(kSection, kCaFileKey, settings.caFile)) {
        throw AppError(ErrorNumber::FileAccess,
                       QStringLiteral("加密传输设置不能写入 ") + configIniPath_);
    }
    softSet_.assign(field(SoftSetField::FTPen), settings.FTPen);
    softSet_.assign(field(SoftSetField::AutoSend), settings.AutoSend);
    softSet_.assign(field(SoftSetField::FTPaddress), settings.FTPaddress);
    softSet_.assign(field(SoftSetField::FTPport), settings.FTPport);
    softSet_.assign(field(SoftSetField::FTPuserID), settings.FTPuserID);
    // Sealed on every store, so the row never keeps the clear text this call received.
    softSet_.assign(field(SoftSetField::FTPpassword), box_.seal(settings.FTPpassword));
    softSet_.assign(field(SoftSetField::FTPpath), settings.FTPpath);
    // All seven assigned fields reach storage in this one store.
    softSet_.store();
}

void FtpSettingsStore::storeSwitchedOff() {
    softSet_.assign(field(SoftSetField::FTPen), false);
    assignSealedPassword();
    softSet_.store();
}

bool FtpSettingsStore::holdsClearPassword(const SoftSet& softSet) {
    const QString stored = softSet.text(field(SoftSetField::FTPpassword));
    // An empty password does not count as clear, so sealClearPassword leaves an empty field alone
    // and does not store the row.
    return !stored.isEmpty() && !SecretBox::isSealed(stored);
}

void FtpSettingsStore::sealClearPassword() {
    if (holdsClearPassword(softSet_)) {
        assignSealedPassword();
        softSet_.store();
    }
}

void FtpSettingsStore::assignSealedPassword() {
    const QString stored = storedPassword();
    // A value already sealed is left as it is, so it is never sealed twice.
    if (!SecretBox::isSealed(stored)) {
        softSet_.assign(field(SoftSetField::FTPpassword), box_.seal(stored));
    }
}

FtpServer FtpSettingsStore::serverOf(const FtpSettings& settings) {
    bool ok = false;
    // " 2121 " trims to 2121 and passes; "abc" fails the conversion, "0" and "70000" fail the
    // range check, and each raises.
    const uint port = settings.FTPport.trimmed().toUInt(&ok);
    if (!ok || port < 1 || port > 65535) {
        throw AppError(
            ErrorNumber::InvalidSetting,
            QStringLiteral("FTP 端口“%1”无效，应为 1 到 65535 的整数").arg(settings.FTPport));
    }
    FtpServer server;
    // Only the address is trimmed; the user name and password are kept exactly as typed.
    server.address = settings.FTPaddress.trimmed();
    server.port = static_cast<quint16>(port);
    server.userName = settings.FTPuserID;
    server.password = settings.FTPpassword;
    server.secure = settings.secure;
    server.caFile = settings.caFile;
    return server;
}
