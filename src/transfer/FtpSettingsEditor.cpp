/*
 * Opens the FTP settings window from the stored fields and this run's copies of FTPen and
 * AutoSend. Confirming builds the server first, then stores, and only then changes the run's
 * copies, so a bad port or a failed store leaves the run as it was.
 */
#include "transfer/FtpSettingsEditor.h"

#include "common/AppError.h"
#include "common/AppState.h"
#include "transfer/FtpSettingsStore.h"

FtpSettingsEditor::FtpSettingsEditor(FtpSettingsStore& store, AppState& app)
    : store_(store), app_(app) {}

FtpSettings FtpSettingsEditor::opening() const {
    FtpSettings settings = store_.load();
    settings.FTPen = app_.FTPen;
    settings.AutoSend = app_.AutoSend;
    return settings;
}

FtpConfirmation FtpSettingsEditor::confirm(const FtpSettings& edited) {
    FtpConfirmation confirmation;
    confirmation.transferOn = edited.FTPen;
    if (edited.FTPen) {
        confirmation.server = FtpSettingsStore::serverOf(edited);
    }
    try {
        if (edited.FTPen) {
            store_.store(edited);
        } else {
            store_.storeSwitchedOff();
        }
    } catch (const AppError& error) {
        // The error keeps its number, and its message can say the old settings still apply because
        // the run's copies have not been touched yet.
        throw AppError(error.number(), QStringLiteral("FTP 设定未能保存，仍按原来的设定工作：") +
                                           error.description());
    }
    if (edited.FTPen) {
        app_.AutoSend = edited.AutoSend;
    }
    app_.FTPen = edited.FTPen;
    return confirmation;
}
