#pragma once

// How one serial line stands, as the main window shows it.
enum class LineState {
    Closed, // never opened, not wanted, or closed on purpose (the test-information window)
    Open,   // open and working
    Lost,   // the device went under the open line; it is opened again once it is back
};
