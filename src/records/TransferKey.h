#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// The one-byte key that scrambles the transfer file. The receiving side must use the same, so
// it is a setting: config.ini, section "transfer", key "ScrambleKey", a decimal number 0 to 255.
class TransferKey {
public:
    // The one place that holds the default key.
    static quint8 defaultKey() { return 0x5A; }

    // The key of the installation: the setting, or the default when config.ini has none.
    // Raises AppError for a value that is not a number from 0 to 255: files scrambled with a
    // key the receiver does not expect would arrive unreadable.
    static quint8 fromConfig(const QString& configIniPath);

    // A decimal number from 0 to 255, blanks around it allowed.
    static std::optional<quint8> parse(const QString& text);
};
