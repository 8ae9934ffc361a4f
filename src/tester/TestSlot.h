#pragma once

#include <QString>

// One item slot of the current test: the measured texts and verdict from the tester's results,
// and the kind and parameter texts of the active group. Texts are held at their fixed widths.
struct TestSlot {
    static constexpr int kMeasuredSetWidth = 7;
    static constexpr int kMeasuredValueWidth = 8;
    static constexpr int kParamFirstWidth = 7;
    static constexpr int kParamSecondWidth = 8;
    static constexpr int kParamThirdWidth = 8;
    static constexpr int kParamTimeWidth = 4;

    int Kind = 0;
    QString MeasuredSet = QString(kMeasuredSetWidth, QLatin1Char(' '));
    QString MeasuredValue = QString(kMeasuredValueWidth, QLatin1Char(' '));
    bool Passed = false;
    QString ParamFirst = QString(kParamFirstWidth, QLatin1Char(' '));
    QString ParamSecond = QString(kParamSecondWidth, QLatin1Char(' '));
    QString ParamThird = QString(kParamThirdWidth, QLatin1Char(' '));
    QString ParamTime = QString(kParamTimeWidth, QLatin1Char(' '));
    // The slot's kind in the active group: what a new test expects before any result arrives.
    int GroupKind = 0;
    // A result frame of the current test has reached this slot.
    bool Tested = false;

    // An item that got no result in this test (the tester stopped before it): it has no
    // readings and no verdict, and must not pass for one.
    bool untested() const { return Kind != 0 && !Tested; }

    friend bool operator==(const TestSlot&, const TestSlot&) = default;
};
