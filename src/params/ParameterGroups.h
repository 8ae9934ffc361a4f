#pragma once

#include "params/ParameterRow.h"
#include "params/ParameterValidator.h"
#include "tester/TestSlot.h"

#include <QByteArray>
#include <array>
#include <functional>
#include <optional>

struct AppState;
class ParaSet;
class ParameterSummary;
class SoftSet;

// The 99 parameter groups as the parameter window works on them: loading a group, following
// the operator's choice of group, cancelling, and confirming (check, store, show, send).
class ParameterGroups {
public:
    // Writes bytes to the tester line; raises AppError when they cannot be sent.
    using TesterOutput = std::function<void(const QByteArray&)>;
    // Puts a rebuilt summary on the main window.
    using SummaryDisplay = std::function<void(const ParameterSummary&)>;

    ParameterGroups(AppState& app, SoftSet& softSet, ParaSet& paraSet,
                    std::array<TestSlot, kSlotCount>& testSlots, TesterOutput output,
                    SummaryDisplay display);

    int groupCount() const;
    int GroupNow() const;
    // The active group becomes `group` at once, before it is loaded.
    void selectGroup(int group);
    // Reads row GroupNow; raises AppError when the table has no such row.
    ParameterRow::Reading loadGroup();
    // GroupNow goes back to the stored SoftSet GroupNow.
    void cancel();
    // Checks the group; on the first failed rule returns it and changes nothing. Otherwise
    // stores it as group GroupNow, updates the summary and TestSlots, and sends "#S" and the
    // frame. Database and port failures raise AppError; a port failure comes after storing, and
    // its description says that the group was stored but not sent.
    std::optional<ParameterValidator::Failure> confirm(const ParameterGroup& group);

private:
    void store(const ParameterGroup& group);
    void send(const ParameterGroup& group);

    AppState& app_;
    SoftSet& softSet_;
    ParaSet& paraSet_;
    std::array<TestSlot, kSlotCount>& testSlots_;
    TesterOutput output_;
    SummaryDisplay display_;
};
