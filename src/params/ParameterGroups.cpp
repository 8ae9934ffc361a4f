/*
 * Links the parameter window with storage and the tester. The active group number lives in
 * AppState::GroupNow and changes freely while the operator browses; cancel restores it from
 * SoftSet. confirm validates first. store then writes the number to SoftSet and the row to
 * ParaSet, and rebuilds the TestSlots and the main window's summary. Only after that does send
 * write "#S" and the frame.
 */
#include "params/ParameterGroups.h"

#include "common/AppError.h"
#include "common/AppState.h"
#include "params/ParameterFrame.h"
#include "settings/ParaSet.h"
#include "settings/SoftSet.h"
#include "tester/ParameterSummary.h"

ParameterGroups::ParameterGroups(AppState& app, SoftSet& softSet, ParaSet& paraSet,
                                 std::array<TestSlot, kSlotCount>& testSlots, TesterOutput output,
                                 SummaryDisplay display)
    : app_(app), softSet_(softSet), paraSet_(paraSet), testSlots_(testSlots),
      output_(std::move(output)), display_(std::move(display)) {}

int ParameterGroups::groupCount() const {
    return paraSet_.groupCount();
}

int ParameterGroups::GroupNow() const {
    return app_.GroupNow;
}

void ParameterGroups::selectGroup(int group) {
    app_.GroupNow = group;
}

ParameterRow::Reading ParameterGroups::loadGroup() {
    ParameterRow::Reading reading = ParameterRow::read(paraSet_.row(app_.GroupNow));
    // The number is taken from GroupNow, whatever the reading of the row put there.
    reading.group.number = app_.GroupNow;
    return reading;
}

void ParameterGroups::cancel() {
    app_.GroupNow = softSet_.number(QLatin1String(SoftSetField::GroupNow));
}

std::optional<ParameterValidator::Failure> ParameterGroups::confirm(const ParameterGroup& group) {
    if (auto failure = ParameterValidator::firstFailure(group)) {
        return failure;
    }
    ParameterGroup active = group;
    // The number that counts is the active one, not the one the edited copy carries.
    active.number = app_.GroupNow;
    store(active);
    send(active);
    return std::nullopt;
}

void ParameterGroups::store(const ParameterGroup& group) {
    // A group number without a row must not reach SoftSet: the next start would not find it.
    if (group.number < 1 || group.number > paraSet_.groupCount()) {
        throw AppError(ErrorNumber::NoCurrentRecord,
                       QStringLiteral("没有第 %1 组参数。").arg(group.number));
    }
    softSet_.assign(QLatin1String(SoftSetField::GroupNow), group.number);
    softSet_.store();
    const QVariantList row = ParameterRow::write(group);
    paraSet_.storeRow(group.number, row);
    const ParameterSummary summary(row);
    // Each TestSlot takes its kind from the group, and fillTestSlots then adds what the summary
    // holds.
    for (size_t i = 0; i < testSlots_.size(); ++i) {
        testSlots_.at(i).Kind = itemKindCode(group.items.at(i).kind);
    }
    summary.fillTestSlots(testSlots_);
    display_(summary);
}

// By now the group is stored and shown as the active one, so a failure must tell the operator
// that the tester still works with its old parameters.
void ParameterGroups::send(const ParameterGroup& group) {
    try {
        // "#S" and the frame go out as two writes. A failure in either is rethrown with the same
        // error number and a message saying the group was stored but not sent.
        output_(QByteArrayLiteral("#S"));
        output_(ParameterFrame::build(group));
    } catch (const AppError& error) {
        throw AppError(error.number(),
                       QStringLiteral("第%1组参数已保存，但没有发送到测试仪（%2），测试仪仍按原来的"
                                      "参数测试。")
                           .arg(group.number)
                           .arg(error.description()));
    }
}
