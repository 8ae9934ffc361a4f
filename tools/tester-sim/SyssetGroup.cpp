/*
 * Loads a group from the settings database along the same path the parameter window uses to send
 * it. The paraSet row is read, built into a parameter frame, and that frame is decoded. The result
 * therefore matches what downloading that group would give the simulator.
 */
#include "SyssetGroup.h"

#include "params/ParameterFrame.h"
#include "params/ParameterRow.h"
#include "platform/Database.h"
#include "settings/Defaults.h"
#include "settings/ParaSet.h"
#include "settings/SoftSet.h"

#include <stdexcept>

SyssetGroup::Loaded SyssetGroup::load(const QString& syssetPath, std::optional<int> groupNumber) {
    Database settings;
    settings.open(syssetPath, Defaults::databasePassword());
    // Without an explicit number, the active group from SoftSet GroupNow is used.
    const int number = groupNumber
                           ? *groupNumber
                           : SoftSet(settings).number(QLatin1String(SoftSetField::GroupNow));
    ParaSet groups(settings);
    const ParameterRow::Reading reading = ParameterRow::read(groups.row(number));
    // All of the row's problems are reported together, joined by "; ", before any frame is built.
    if (!reading.problems.isEmpty()) {
        throw std::invalid_argument("group " + std::to_string(number) + ": " +
                                    reading.problems.join(QStringLiteral("; ")).toStdString());
    }
    // Decoding the built frame applies the same length and checksum checks as a download.
    return {number, SimGroup::fromFrame(ParameterFrame::build(reading.group))};
}
