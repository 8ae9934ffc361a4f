#pragma once

#include <QString>

// The program-wide settings copies and flags that several subsystems read. One object, owned by
// the main window's start-up and passed by reference; each subsystem keeps its own further state.
struct AppState {
    // The data directory, ending in the path separator.
    QString AppDir;
    // Copies of the SoftSet fields, used instead of the table once loaded.
    int GroupNow = 1;
    int STARTway = 1;
    bool BarCode = false;
    bool FTPen = false;
    bool AutoSend = false;
    // 0: scanner on a serial port, 1: USB scanner typing into the barcode box.
    int ScannersType = 0;
    // The query window is open: scanned codes go to it instead of starting a test.
    bool QueryWindowOpen = false;
    // The product history window is open: scanned codes are looked up there, starting no test.
    bool HistoryWindowOpen = false;

    QString configIniPath() const { return AppDir + QStringLiteral("config.ini"); }
};
