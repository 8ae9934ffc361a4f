#pragma once

#include "central/CentralSettings.h"
#include "platform/SecretBox.h"
#include "transfer/FtpSettingsEditor.h"
#include "transfer/FtpSettingsStore.h"

#include <QString>
#include <optional>

struct AppState;
struct RunDatabases;

// The station's settings that hold a password (the FTP server's, the central database's), read
// and stored sealed under the installation's key, which is read, or made, at its first use: a
// station that never uses either never needs a key.
class StationSecrets {
public:
    StationSecrets(AppState& app, RunDatabases& databases, QString keyFilePath);

    const QString& keyFilePath() const { return keyFilePath_; }
    // The settings row must be open; raises AppError otherwise.
    FtpSettingsStore& ftpSettings();
    FtpSettingsEditor& ftpEditor();
    // Raises AppError.
    CentralSettings centralSettings();
    // The package's default FTP password, and one written by hand into config.ini, are sealed at
    // the first start rather than at the first use of a settings window. Raises AppError.
    void sealClearPasswords();

private:
    SecretBox& secretBox();

    AppState& app_;
    RunDatabases& databases_;
    QString keyFilePath_;
    std::optional<SecretBox> secretBox_;
    std::optional<FtpSettingsStore> ftpSettings_;
    std::optional<FtpSettingsEditor> ftpEditor_;
};
