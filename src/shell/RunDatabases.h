#pragma once

#include "platform/Database.h"
#include "platform/RecordSet.h"
#include "settings/ParaSet.h"
#include "settings/SoftSet.h"

#include <optional>

// The databases that the start-up opens and the whole run keeps: the settings with its SoftSet
// row and paraSet table, and the pending-transfer queue. A table is present once the step that
// opens it has succeeded.
struct RunDatabases {
    Database settingsDb;
    Database pendingDb;
    std::optional<SoftSet> softSet;
    std::optional<ParaSet> paraSet;
    std::optional<RecordSet> pending;
};
