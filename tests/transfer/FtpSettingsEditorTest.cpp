/*
 * Checks FtpSettingsEditor against the store that StoredFtpSettings provides and an AppState whose
 * FTPen and AutoSend are the switches of this run. Each test builds an editor over both, then
 * checks what opening() shows or confirm() returns, the switches confirm leaves in app, and the
 * values found on disk through storedByAnotherReader, often after reopen.
 */
#include "StoredFtpSettings.h"

#include "common/AppError.h"
#include "common/AppState.h"
#include "support/ErrorNumberOf.h"
#include "transfer/FtpSettingsEditor.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {
class FtpSettingsEditorTest : public testing::Test, protected StoredFtpSettings {
protected:
    // A new editor on each call, so one confirm carries nothing to the next beyond what store and
    // app hold.
    FtpSettingsEditor editor() { return FtpSettingsEditor(*store, app); }

    AppState app;
};
} // namespace

TEST_F(FtpSettingsEditorTest, OpensWithTheStoredFieldsAndTheSwitchesOfThisRun) {
    store->store(edited());
    app.FTPen = true;
    // Start-up found the server unreachable and turned automatic sending off for this run.
    app.AutoSend = false;
    // The address and password come from the store, while both switches come from app, so the
    // stored AutoSend is not what is shown.
    const FtpSettings shown = editor().opening();
    EXPECT_TRUE(shown.FTPen);
    EXPECT_FALSE(shown.AutoSend);
    EXPECT_EQ(shown.FTPaddress, edited().FTPaddress);
    EXPECT_EQ(shown.FTPpassword, edited().FTPpassword);
}

TEST_F(FtpSettingsEditorTest, ConfirmingWithTransferOnStoresEverySettingAndFollowsTheCopies) {
    const FtpConfirmation done = editor().confirm(edited());
    EXPECT_TRUE(done.transferOn);
    EXPECT_EQ(done.server.address, edited().FTPaddress);
    // 2121 is the port edited() holds as text; the stored file also shows "2121", and confirm
    // hands it on as a number.
    EXPECT_EQ(done.server.port, 2121);
    EXPECT_EQ(done.server.password, edited().FTPpassword);
    EXPECT_TRUE(app.FTPen);
    EXPECT_TRUE(app.AutoSend);
    reopen();
    const FtpSettings stored = store->load();
    EXPECT_TRUE(stored.FTPen);
    EXPECT_TRUE(stored.AutoSend);
    EXPECT_EQ(stored.FTPuserID, edited().FTPuserID);
    EXPECT_EQ(stored.FTPpath, edited().FTPpath);
}

TEST_F(FtpSettingsEditorTest, ConfirmingWithTransferOffDropsTheOtherEdits) {
    editor().confirm(edited());
    FtpSettings off = edited();
    off.FTPen = false;
    off.AutoSend = false;
    off.FTPaddress = QStringLiteral("10.0.0.9");
    off.FTPpassword = QStringLiteral("changed");
    // With FTPen off only the switch is taken: the stored address, password and AutoSend keep the
    // values from the first confirm, and app.AutoSend stays true from it.
    const FtpConfirmation done = editor().confirm(off);
    EXPECT_FALSE(done.transferOn);
    EXPECT_FALSE(app.FTPen);
    EXPECT_TRUE(app.AutoSend);
    reopen();
    const FtpSettings stored = store->load();
    EXPECT_FALSE(stored.FTPen);
    EXPECT_TRUE(stored.AutoSend);
    EXPECT_EQ(stored.FTPaddress, edited().FTPaddress);
    EXPECT_EQ(stored.FTPpassword, edited().FTPpassword);
}

TEST_F(FtpSettingsEditorTest, APortThatIsNoPortIsRefusedBeforeAnythingChanges) {
    FtpSettings settings = edited();
    settings.FTPport = QStringLiteral("21a");
    // "21a" is not a whole number, so confirm throws InvalidSetting; app's switches and the stored
    // port and FTPen keep their defaults.
    EXPECT_EQ(errorOf([&] { editor().confirm(settings); }), ErrorNumber::InvalidSetting);
    EXPECT_FALSE(app.FTPen);
    EXPECT_FALSE(app.AutoSend);
    EXPECT_EQ(storedByAnotherReader("FTPport"), Defaults::ftpPort());
    EXPECT_EQ(storedByAnotherReader("FTPen"), QStringLiteral("0"));
}

// Settings that cannot be stored are not in effect either: the uploads go on to the server
// stored, the one the operator was last told of.
TEST_F(FtpSettingsEditorTest, SettingsThatCannotBeStoredChangeNothingAndAreRefused) {
    // A directory where config.ini would be written makes storing the settings fail.
    QDir().mkdir(appDir.file(QStringLiteral("config.ini")));
    try {
        editor().confirm(edited());
        FAIL() << "settings that could not be stored were taken";
    } catch (const AppError& refused) {
        EXPECT_TRUE(refused.description().contains(QStringLiteral("未能保存")))
            << refused.description().toStdString();
    }
    // After the refusal app and the store still hold the defaults.
    EXPECT_FALSE(app.FTPen);
    EXPECT_EQ(store->server().address, Defaults::ftpAddress());
    EXPECT_EQ(storedByAnotherReader("FTPaddress"), Defaults::ftpAddress());
}
