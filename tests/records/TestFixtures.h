#pragma once

#include "records/TestSnapshot.h"

// A finished test with every information field filled and two items, slot 1 failed; the tester
// reported every slot, the four without an item as empty.
inline TestSnapshot finishedTest() {
    TestSnapshot test;
    const char* notes[] = {"",     "华南电器",   "A01",      "电饭煲", "P100", "CFXB40", "L3",
                           "张三", "2012-03-15", "09:05:07", "BC123",  "D77",  "Q8",     "500"};
    for (size_t i = 0; i < test.notes.size(); ++i) {
        test.notes[i] = QString::fromUtf8(notes[i]);
    }
    for (TestSlot& slot : test.TestSlots) {
        slot.Kind = 0;
        slot.MeasuredSet = QStringLiteral("*      ");
        slot.MeasuredValue = QStringLiteral("*       ");
        slot.Passed = true;
        slot.Tested = true;
    }
    TestSlot& ground = test.TestSlots[0];
    ground = {1,
              QStringLiteral("25A    "),
              QStringLiteral("85mΩ    "),
              true,
              QStringLiteral("100mΩ  "),
              QStringLiteral("25A     "),
              QStringLiteral("        "),
              QStringLiteral("3s  "),
              1,
              true};
    TestSlot& withstand = test.TestSlots[1];
    withstand = {3,
                 QStringLiteral("1500V  "),
                 QStringLiteral("18.00mA "),
                 false,
                 QStringLiteral("1500V  "),
                 QStringLiteral("10mA    "),
                 QStringLiteral("0mA     "),
                 QStringLiteral("3s  "),
                 3,
                 true};
    return test;
}
