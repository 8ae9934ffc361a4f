#pragma once

#include "central/CentralSettings.h"

#include <QString>

class SecretBox;

// Reads and stores the central database settings in config.ini, section "central", with the
// password sealed at rest as the FTP password is.
class CentralSettingsStore {
public:
    CentralSettingsStore(const SecretBox& box, QString configIniPath);

    // Whether sending is on, read without the installation's key.
    static bool isEnabled(const QString& configIniPath);
    // Whether a password is kept in the clear (written there by hand, or by an older program);
    // known without the installation's key.
    static bool holdsClearPassword(const QString& configIniPath);

    // A stored password that does not open under this installation's key loads empty, so that
    // the operator can enter it again.
    CentralSettings load() const;
    // Raises FileAccess when config.ini cannot take every key.
    void store(const CentralSettings& settings) const;
    // Seals a password kept in the clear where it stands; the other keys stay as they are.
    // Raises FileAccess when config.ini cannot take it.
    void sealClearPassword() const;

private:
    const SecretBox& box_;
    QString configIniPath_;
};
