#pragma once

#include <QString>
#include <QtGlobal>

// The station's transfer key as config.ini holds it: section "transfer", key "ScrambleKey".
class TransferKeySetting {
public:
    // The setting, or the default when config.ini has none. Raises AppError for a value that is
    // not a number from 0 to 255: files scrambled with a key the receiver does not expect would
    // arrive unreadable.
    static quint8 fromConfig(const QString& configIniPath);
};
