#pragma once

#include "shell/frmMain.h"
#include "support/EventPump.h"
#include "support/PseudoTerminal.h"

#include <QByteArray>
#include <QLabel>

// Frames as the tester sends them, for tests that play the tester on a pseudo-terminal.
namespace TesterFrames {

// An event frame: "S" a test started, "E" it ended, "P" it was stopped.
inline QByteArray event(char letter) {
    return QByteArray("Y") + '\0' + letter;
}

// A result frame of the given slot: a ground bond reading that passed.
inline QByteArray result(int slot) {
    QByteArray frame(13, '\0');
    frame[0] = 'Y';
    frame[2] = static_cast<char>(slot);
    frame[4] = 1;
    frame[6] = static_cast<char>(0xDC);
    frame[7] = 0x05;
    return frame;
}

// A result frame and then a start, each waited for on the main window: by then every poll tick
// that could take bytes already waiting on the scanner line has run.
inline bool twoPollRoundsPassed(PseudoTerminal& tester, const frmMain& window) {
    using namespace std::chrono_literals;
    tester.send(result(0));
    if (!pumpEventsUntil([&window] { return !window.lblResult(0)->text().isEmpty(); }, 3s)) {
        return false;
    }
    tester.send(event('S'));
    return pumpEventsUntil([&window] { return window.lblResult(0)->text().isEmpty(); }, 3s);
}

} // namespace TesterFrames
