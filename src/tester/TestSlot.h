#pragma once

#include <QString>

// One item slot of the current test: the measured texts and verdict from the tester's results,
// and the parameter texts of the active group. Texts are held at their fixed widths.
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

    friend bool operator==(const TestSlot&, const TestSlot&) = default;
};
