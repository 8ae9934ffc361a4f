#pragma once

#include "platform/InstallationKey.h"

#include <QString>

// Seals secrets that are stored in the data folder (the FTP password) under the installation's
// key, so that the stored value reveals nothing and cannot be changed unnoticed. A value without
// the sealed form's prefix was stored in the clear by an older program and is read as it is.
class SecretBox {
public:
    // Raises what InstallationKey::loadOrCreate raises.
    explicit SecretBox(const QString& keyFilePath);
    ~SecretBox();
    SecretBox(const SecretBox&) = delete;
    SecretBox& operator=(const SecretBox&) = delete;

    // "$sealed$1$" + base64 of a fresh nonce and the authenticated cipher text.
    QString seal(const QString& clear) const;
    // The clear text of a sealed value, or a clear value as it is. Raises WrongPassword for a
    // sealed value that does not open under this key (sealed elsewhere, or altered).
    QString open(const QString& stored) const;
    static bool isSealed(const QString& stored);

private:
    InstallationKey::Bytes key_{};
};
