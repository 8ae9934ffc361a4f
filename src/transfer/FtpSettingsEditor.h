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
    // with it off, only FTPen changes and the other edits are dropped. All or nothing: a port
    // that is not a whole number from 1 to 65535 (the invalid-setting error), or settings that
    // cannot be stored, are refused before anything of this run changes, so the uploads never
    // go elsewhere than the operator was told.
    FtpConfirmation confirm(const FtpSettings& edited);

private:
    FtpSettingsStore& store_;
    AppState& app_;
};
