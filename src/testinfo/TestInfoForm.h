#pragma once

#include <QString>
#include <array>
#include <optional>

// What the test-information window shows and the operator edits, in the window's own terms.
struct TestInfoForm {
    static constexpr int kFields = 10;

    // Txtsystem(1) to (10); index 0 is unused so that the numbers match the window's.
    std::array<QString, kFields + 1> Txtsystem;
    QString Testport;
    QString TestBaudrate;
    bool BarCode = false;
    // 0: serial scanner, 1: USB scanner; any other value selects neither option.
    int ScannersType = 0;
    QString BarCom;
    // 1 to 3; 0 when no start-mode option is selected.
    int STARTway = 0;
    // optAutoAdd1 (true) or optAutoAdd2 (false); neither when empty.
    std::optional<bool> AutoAdd;
};
