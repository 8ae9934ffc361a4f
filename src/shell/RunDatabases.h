#pragma once

#include "platform/Database.h"
#include "settings/ParaSet.h"
#include "settings/SoftSet.h"

#include <optional>

// The databases that the start-up opens and the whole run keeps on the window thread: the settings
// with its SoftSet row and paraSet table. A table is present once the step that opens it has
// succeeded. The pending-transfer queue belongs to the end-of-test worker.
struct RunDatabases {
    Database settingsDb;
    std::optional<SoftSet> softSet;
    std::optional<ParaSet> paraSet;
};
