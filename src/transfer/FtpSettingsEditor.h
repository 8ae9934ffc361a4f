#pragma once

#include "transfer/FtpServer.h"
#include "transfer/FtpSettings.h"

#include <QString>

struct AppState;
class FtpSettingsStore;

// What confirming the FTP settings did, for the main window to follow: with transfer on it
// enables manual sending and tests the connection to `server`; with it off it disables sending.
struct FtpConfirmation {
    bool transferOn = false;
    FtpServer server;
    // Why the settings could not be stored, or empty. They are in effect for this run all the
    // same; the operator is told that they will not outlast it.
    QString storeFailure;
};

// The logic of the FTP settings window: what it opens with and what confirming it stores and
// changes.
class FtpSettingsEditor {
public:
    FtpSettingsEditor(FtpSettingsStore& store, AppState& app);

    // The stored fields and encryption choice; transfer on/off and automatic/manual sending from
    // the program-wide copies, which start-up may have changed for this run.
    FtpSettings opening() const;

    // With transfer on, every setting is stored and the copies of FTPen and AutoSend follow;
    // with it off, only FTPen changes and the other edits are dropped. A port that is not a
    // whole number from 1 to 65535 is refused (the invalid-setting error) before anything
    // changes.
    FtpConfirmation confirm(const FtpSettings& edited);

private:
    FtpSettingsStore& store_;
    AppState& app_;
};
