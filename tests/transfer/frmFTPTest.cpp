/*
 * Drives the FTP settings window through its buttons and checks what it shows, stores and emits.
 * Each test gets a fresh fixture whose editor works on the store from StoredFtpSettings and on a
 * shared AppState. A RecordingPrompter captures message boxes instead of showing them. open builds
 * and shows the window only when it is called, so a test can set app fields such as FTPen
 * beforehand. Stored values are checked through store->load or storedByAnotherReader.
 */
#include "StoredFtpSettings.h"

#include "common/AppState.h"
#include "support/RecordingPrompter.h"
#include "transfer/FtpSettingsEditor.h"
#include "transfer/frmFTP.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <map>

namespace {
class frmFTPTest : public testing::Test, protected StoredFtpSettings {
protected:
    // emplace builds the window in place inside the optional and destroys any earlier one; the
    // returned reference stays valid until the next open or until the fixture ends.
    frmFTP& open() {
        window.emplace(editor, prompter);
        window->show();
        return *window;
    }

    // These are the controls that switching transfer on or off enables and disables. chkFTPS is
    // left out because it also stays disabled while the settings are locked, and the tests check
    // it separately.
    static std::vector<QWidget*> panelControls(const frmFTP& w) {
        return {w.txtFTPaddress(), w.txtFTPport(),  w.txtUserID(),
                w.txtPassWord(),   w.txtFTPpath(),  w.txtCAfile(),
                w.optAutoSend(),   w.optManuSend(), w.cmdChgSet()};
    }
    // These are the text boxes that the lock makes read-only: panelControls without the two send
    // options and the change-settings button.
    static std::vector<QLineEdit*> boxes(const frmFTP& w) {
        return {w.txtFTPaddress(), w.txtFTPport(), w.txtUserID(),
                w.txtPassWord(),   w.txtFTPpath(), w.txtCAfile()};
    }

    AppState app;
    RecordingPrompter prompter;
    // Members are initialised in declaration order after the StoredFtpSettings base, so store and
    // app both exist before the editor takes references to them.
    FtpSettingsEditor editor{*store, app};
    // Empty until open is called, so each test decides when the window is built.
    std::optional<frmFTP> window;
};
} // namespace

TEST_F(frmFTPTest, TransferOffGreysThePanelAndSwitchingItOnOpensItLocked) {
    frmFTP& w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("FTP设定"));
    EXPECT_TRUE(w.optFTPoff()->isChecked());
    EXPECT_TRUE(w.optManuSend()->isChecked());
    EXPECT_EQ(w.txtFTPaddress()->text(), Defaults::ftpAddress());
    EXPECT_EQ(w.txtUserID()->text(), Defaults::ftpUserId());
    for (QWidget* control : panelControls(w)) {
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    }
    EXPECT_FALSE(w.chkFTPS()->isEnabled());

    // click is used instead of setChecked, so the window's click handling runs as it would for the
    // operator.
    w.optFTPon()->click();
    for (QWidget* control : panelControls(w)) {
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    }
    for (QLineEdit* box : boxes(w)) {
        EXPECT_TRUE(box->isReadOnly()) << box->objectName().toStdString();
    }
    EXPECT_FALSE(w.chkFTPS()->isEnabled());
    EXPECT_EQ(w.cmdChgSet()->text(), QStringLiteral("更改设置"));
}

// displayText is the text the widget draws: one star per character, so a five-character password
// shows five stars.
TEST_F(frmFTPTest, ThePasswordShowsAStarForEachCharacter) {
    frmFTP& w = open();
    EXPECT_EQ(w.txtPassWord()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w.txtPassWord()->text(), Defaults::ftpPassword());
    EXPECT_EQ(w.txtPassWord()->displayText(),
              QString(Defaults::ftpPassword().size(), QLatin1Char('*')));
}

TEST_F(frmFTPTest, ChangeSettingsUnlocksAndASecondPressLocksAgain) {
    // Set before open, so the window opens with transfer on and the panel enabled but locked.
    app.FTPen = true;
    frmFTP& w = open();
    w.cmdChgSet()->click();
    EXPECT_EQ(w.cmdChgSet()->text(), QStringLiteral("锁定设置"));
    for (QLineEdit* box : boxes(w)) {
        EXPECT_FALSE(box->isReadOnly()) << box->objectName().toStdString();
    }
    EXPECT_TRUE(w.chkFTPS()->isEnabled());
    w.cmdChgSet()->click();
    EXPECT_EQ(w.cmdChgSet()->text(), QStringLiteral("更改设置"));
    for (QLineEdit* box : boxes(w)) {
        EXPECT_TRUE(box->isReadOnly()) << box->objectName().toStdString();
    }
    EXPECT_FALSE(w.chkFTPS()->isEnabled());
}

TEST_F(frmFTPTest, ConfirmingStoresTheEditsAndTellsTheMainWindow) {
    frmFTP& w = open();
    // The spy is attached before any click, so it records every emission made during the confirm.
    QSignalSpy confirmed(&w, &frmFTP::confirmed);
    w.optFTPon()->click();
    w.cmdChgSet()->click();
    w.txtFTPaddress()->setText(QStringLiteral("192.168.7.2"));
    w.txtPassWord()->setText(QStringLiteral("kettle-line-3"));
    w.chkFTPS()->setChecked(true);
    w.optAutoSend()->click();
    // Confirming has to validate the edits, store them, hide the window and emit confirmed exactly
    // once.
    w.CmdSure()->click();

    ASSERT_EQ(confirmed.count(), 1);
    // The first argument of the first emission, unpacked from the QVariant the spy keeps it in.
    const auto done = confirmed.at(0).at(0).value<FtpConfirmation>();
    EXPECT_TRUE(done.transferOn);
    EXPECT_EQ(done.server.address, QStringLiteral("192.168.7.2"));
    EXPECT_TRUE(done.server.secure);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(app.FTPen);
    EXPECT_TRUE(app.AutoSend);
    EXPECT_TRUE(prompter.shown.isEmpty());
    reopen();
    const FtpSettings stored = store->load();
    EXPECT_EQ(stored.FTPaddress, QStringLiteral("192.168.7.2"));
    EXPECT_EQ(stored.FTPpassword, QStringLiteral("kettle-line-3"));
    EXPECT_TRUE(stored.secure);
}

TEST_F(frmFTPTest, CancelAfterEditingChangesNothing) {
    frmFTP& w = open();
    QSignalSpy confirmed(&w, &frmFTP::confirmed);
    w.optFTPon()->click();
    w.cmdChgSet()->click();
    w.txtFTPaddress()->setText(QStringLiteral("192.168.7.2"));
    // Cancel hides the window without emitting confirmed, and both the app state and the stored
    // values keep their defaults.
    w.CmdCalce()->click();
    EXPECT_EQ(confirmed.count(), 0);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(app.FTPen);
    EXPECT_EQ(storedByAnotherReader("FTPaddress"), Defaults::ftpAddress());
    // FTPen is stored as the text "0" while transfer is off.
    EXPECT_EQ(storedByAnotherReader("FTPen"), QStringLiteral("0"));
}

TEST_F(frmFTPTest, APortThatIsNoPortIsRefusedAndTheWindowStaysOpen) {
    frmFTP& w = open();
    QSignalSpy confirmed(&w, &frmFTP::confirmed);
    w.optFTPon()->click();
    w.cmdChgSet()->click();
    // 70000 is above 65535, the largest TCP port, so confirming must refuse it.
    w.txtFTPport()->setText(QStringLiteral("70000"));
    w.CmdSure()->click();
    // The refusal goes through the prompter, and its text names the rejected value, so the
    // operator can see which entry was wrong.
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("系统信息"));
    EXPECT_TRUE(prompter.shown[0].text.contains(QStringLiteral("70000")));
    EXPECT_EQ(confirmed.count(), 0);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(app.FTPen);
    EXPECT_EQ(storedByAnotherReader("FTPport"), Defaults::ftpPort());
}

namespace {

// The colour the box is drawn in, taken from the right end of its inside, clear of its text and
// its frame.
QColor drawnColour(QLineEdit* box) {
    const QImage image = box->grab().toImage();
    // For a box 100 pixels wide and 20 high, the sample is pixel (95, 10).
    return image.pixelColor(image.width() - 5, image.height() / 2);
}

} // namespace

// Locked, unlocked and disabled boxes each look their own way: the entry colour only where the
// operator may type, grey text on grey where transfer is off.
TEST_F(frmFTPTest, LockedUnlockedAndDisabledBoxesLookDifferent) {
    app.FTPen = true;
    frmFTP& w = open();
    // Each box's locked colour is kept under its name, so that after unlocking every box is
    // compared with its own locked look.
    std::map<QString, QColor> locked;
    for (QLineEdit* box : boxes(w)) {
        locked[box->objectName()] = drawnColour(box);
        EXPECT_EQ(locked[box->objectName()], QColor(0xF0, 0xF0, 0xF0))
            << box->objectName().toStdString();
    }
    w.cmdChgSet()->click();
    for (QLineEdit* box : boxes(w)) {
        EXPECT_EQ(drawnColour(box), QColor(0xFF, 0xFF, 0xC0)) << box->objectName().toStdString();
        EXPECT_NE(drawnColour(box), locked[box->objectName()]);
    }
    // Switching transfer off while the boxes are unlocked must still disable them and draw them in
    // the disabled grey.
    w.optFTPoff()->click();
    for (QLineEdit* box : boxes(w)) {
        ASSERT_FALSE(box->isEnabled());
        EXPECT_EQ(drawnColour(box), QColor(0xD8, 0xD8, 0xD8)) << box->objectName().toStdString();
        // The disabled text colour is read from the palette because the sampled pixel lies clear
        // of the text.
        EXPECT_EQ(box->palette().color(QPalette::Disabled, QPalette::Text),
                  QColor(0x90, 0x90, 0x90));
    }
    // Switched on again the boxes open locked, and look it.
    w.optFTPon()->click();
    for (QLineEdit* box : boxes(w)) {
        EXPECT_EQ(drawnColour(box), QColor(0xF0, 0xF0, 0xF0)) << box->objectName().toStdString();
    }
}
