#pragma once

#include "records/SealLink.h"
#include "records/TestRecord.h"

#include <QString>
#include <optional>

// A finished test on its way through the end-of-test steps: its record, the record file it goes
// to, and what the record write made of it, which the steps after it go by.
struct FinishedTest {
    // Why the test is handed over: its "E" event, or the operator's manual save.
    enum class Origin { TestEnded, ManualSave };

    Origin origin = Origin::TestEnded;
    TestRecord record;
    // The record file the record goes to; empty while no record file is in use.
    QString recordFile;
    // A manual save is refused when the file's last record has this key: the same test saved
    // twice.
    std::optional<QString> repeatKey;
    // Set on the worker by the record write: the record is in its file, with this seal.
    bool stored = false;
    std::optional<SealLink> seal;
};
