#pragma once

#include "SimGroup.h"

#include <QString>
#include <QVariantList>
#include <optional>

// A group taken from the settings database the way the parameter window would send it: the
// paraSet row of the active group (SoftSet GroupNow) or of a chosen one, turned into the
// parameter frame and read back from it.
class SyssetGroup {
public:
    struct Loaded {
        int number = 0;
        SimGroup group;
    };

    // Throws AppError for database failures and std::invalid_argument for a row that makes no
    // frame (a kind code outside 0 to 6).
    static Loaded load(const QString& syssetPath, std::optional<int> groupNumber);

    // The 51-byte frame of a paraSet row of 33 fields.
    static QByteArray frameOfRow(const QVariantList& fields);

private:
    static void writeSlotBlock(QByteArray& frame, int slotIndex, const QVariantList& fields);
};
