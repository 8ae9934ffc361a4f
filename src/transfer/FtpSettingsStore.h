#pragma once

#include "transfer/FtpServer.h"
#include "transfer/FtpSettings.h"

#include <QString>

class SecretBox;
class SoftSet;

// Reads and stores the FTP settings: the SoftSet fields, the password sealed at rest, and the
// encryption choice in config.ini, section "transfer" (keys "FTPS" and "CAfile").
//
// A password stored in the clear (the package's default, or an older program's) is read as it is
// and sealed at the program's start, or by the next store, whichever comes first.
class FtpSettingsStore {
public:
    FtpSettingsStore(SoftSet& softSet, const SecretBox& box, const QString& configIniPath);

    // Raises the settings row's errors. A stored password that does not open under this
    // installation's key (the data folder came from another machine) loads empty, so that the
    // settings window still opens and the operator can enter it again.
    FtpSettings load() const;
    bool passwordStoredInClear() const;
    bool passwordUnreadable() const;

    // The server to send to, as stored. Raises WrongPassword for a password that does not open,
    // and what serverOf raises.
    FtpServer server() const;

    // Every field, the password sealed, in one store of the row. The encryption choice is
    // written first: when config.ini cannot take it, FileAccess is raised and nothing is stored,
    // so a session is never left unencrypted behind the operator's back.
    void store(const FtpSettings& settings);
    // Transfer switched off: only FTPen changes (and a clear password gets sealed).
    void storeSwitchedOff();
    // Whether the row keeps a password in the clear; known without the installation's key.
    static bool holdsClearPassword(const SoftSet& softSet);
    // Seals a password stored in the clear and stores the row; nothing else changes. Raises the
    // row's errors.
    void sealClearPassword();

    // The server the settings name. Raises an invalid-setting error for a port that is not a
    // whole number from 1 to 65535.
    static FtpServer serverOf(const FtpSettings& settings);

private:
    void assignSealedPassword();
    QString storedPassword() const;

    SoftSet& softSet_;
    const SecretBox& box_;
    QString configIniPath_;
};
