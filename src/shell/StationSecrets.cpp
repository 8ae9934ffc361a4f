/*
 * Builds the secret box, the FTP store and its editor on first request and keeps them; central
 * settings are read through a new store on each call.
 */
#include "shell/StationSecrets.h"

#include "central/CentralSettingsStore.h"
#include "common/AppError.h"
#include "common/AppState.h"
#include "shell/RunDatabases.h"

StationSecrets::StationSecrets(AppState& app, RunDatabases& databases, QString keyFilePath)
    : app_(app), databases_(databases), keyFilePath_(std::move(keyFilePath)) {}

SecretBox& StationSecrets::secretBox() {
    if (!secretBox_) {
        secretBox_.emplace(keyFilePath_);
    }
    return *secretBox_;
}

FtpSettingsStore& StationSecrets::ftpSettings() {
    if (!databases_.softSet) {
        throw AppError(ErrorNumber::FileNotFound,
                       QStringLiteral("设置数据库没有打开，不能使用 FTP 设定！"));
    }
    // Store and editor are made together, so ftpEditor can dereference the editor once ftpSettings
    // returns.
    if (!ftpSettings_) {
        ftpSettings_.emplace(*databases_.softSet, secretBox(), app_.configIniPath());
        ftpEditor_.emplace(*ftpSettings_, app_);
    }
    return *ftpSettings_;
}

FtpSettingsEditor& StationSecrets::ftpEditor() {
    // Raises when the settings row is closed; otherwise the editor exists afterwards.
    ftpSettings();
    return *ftpEditor_;
}

CentralSettings StationSecrets::centralSettings() {
    return CentralSettingsStore(secretBox(), app_.configIniPath()).load();
}

void StationSecrets::sealClearPasswords() {
    // Both checks run first; the secret box is built only if either finds a clear password.
    const bool ftp =
        databases_.softSet && FtpSettingsStore::holdsClearPassword(*databases_.softSet);
    const bool central = CentralSettingsStore::holdsClearPassword(app_.configIniPath());
    if (ftp) {
        ftpSettings().sealClearPassword();
    }
    if (central) {
        CentralSettingsStore(secretBox(), app_.configIniPath()).sealClearPassword();
    }
}
