#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// The one-byte key that scrambles the transfer file: its default and its written form, a decimal
// number 0 to 255. The receiving side must use the same, so the station takes it from a setting
// (TransferKeySetting).
class TransferKey {
public:
    // The one place that holds the default key.
    static quint8 defaultKey() { return 0x5A; }

    // A decimal number from 0 to 255, blanks around it allowed.
    static std::optional<quint8> parse(const QString& text);
};
