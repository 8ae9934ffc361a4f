/*
 * Builds the FTP settings window out of controls placed in twips, fills it from the editor's
 * opening settings and hands the edited settings back to the editor on confirmation. The
 * constructor must build and connect every control before showSettings runs, because checking a
 * transfer option there sets up the panel through the toggled signals. The lock state lives only
 * in the caption of cmdChgSet_. setLocked makes the boxes read-only, while switching transfer off
 * disables them. Confirming either emits confirmed and closes, or shows the editor's refusal and
 * leaves the window open; cancelling closes with nothing emitted.
 */
#include "transfer/frmFTP.h"

#include "common/AppError.h"
#include "common/BgrColour.h"
#include "common/Twips.h"
#include "common/UiFont.h"
#include "platform/DesignColours.h"
#include "platform/Prompter.h"
#include "platform/WidgetStyle.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

namespace {
constexpr std::uint32_t kWindowColour = 0xFFC0C0;
constexpr std::uint32_t kHeadingColour = 0x800000;
constexpr std::uint32_t kBoxTextColour = 0xC00000;
constexpr std::uint32_t kSureColour = 0xFFC0FF;
constexpr std::uint32_t kCancelColour = 0xC0C0FF;
// A box the operator may edit has the entry colour; a locked one is pale grey with its text as
// it was; a disabled one (transfer off) is grey with grey text, as any disabled control is.
constexpr std::uint32_t kLockedBoxColour = 0xF0F0F0;
// Point size of every caption, box and option; headings use it in bold.
constexpr double kTextPoints = 14.25;
// Height in twips shared by each box, its caption and the encryption check box, so each caption
// lines up with its box.
constexpr int kBoxHeight = 400;

// The caption of cmdChgSet_ is the lock state itself: toggleLock compares it with kUnlockCaption,
// so the button shows this text while the boxes are locked.
const QString kUnlockCaption = QStringLiteral("更改设置");
const QString kLockCaption = QStringLiteral("锁定设置");

// Positions in twips. A caption runs from captionLeft up to the box's left edge, so captionLeft
// must be below left; for example, the address caption is 1200 − 240 = 960 twips wide.
struct BoxLayout {
    const char* name;
    const char* caption;
    int captionLeft;
    int left;
    int top;
    int width;
};
// The address, port, user, password and home directory, then the CA file of encrypted transfer
// in the free right half of the panel.
constexpr BoxLayout kBoxLayouts[frmFTP::kBoxes] = {
    {"txtFTPaddress", "地  址", 240, 1200, 600, 2175},
    {"txtFTPport", ":", 3360, 3600, 600, 495},
    {"txtUserID", "用户名", 240, 1200, 1200, 2895},
    {"txtPassWord", "口  令", 240, 1200, 1800, 2895},
    {"txtFTPpath", "主目录", 240, 1200, 2400, 2895},
    {"txtCAfile", "CA 证书", 4440, 5520, 1200, 3255},
};

// A bold heading in the heading colour, owned by the given parent.
QLabel* heading(QWidget* parent, const char* name, const char* text, QRect twips) {
    QLabel* label = WidgetStyle::label(parent, QLatin1String(name), QString::fromUtf8(text),
                                       UiFont::song(kTextPoints, true), twips);
    WidgetStyle::setTextColour(label, kHeadingColour);
    return label;
}

// The button is paired with its counterpart only through the QButtonGroup the caller adds it to.
QRadioButton* option(QWidget* parent, const char* name, const char* caption, QRect twips) {
    auto* button = new QRadioButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QLatin1String(name));
    button->setFont(UiFont::song(kTextPoints));
    WidgetStyle::place(button, twips.x(), twips.y(), twips.width(), twips.height());
    return button;
}

// Only the Active and Inactive groups are set here. The Disabled group is left to
// greyWhenDisabled, so a box turned off by the transfer switch looks grey whatever its lock. The
// text colour is the same whether the box is locked or not.
void paintBox(QLineEdit* box, bool locked) {
    QPalette palette = box->palette();
    const QColor base = BgrColour::toColor(locked ? kLockedBoxColour : DesignColours::kEntry);
    const QColor text = BgrColour::toColor(kBoxTextColour);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::Window, base);
        palette.setColor(group, QPalette::Text, text);
    }
    box->setPalette(palette);
    WidgetStyle::greyWhenDisabled(box);
}

} // namespace

// CustomizeWindowHint with only the title and close hints leaves the window without minimise or
// maximise buttons.
frmFTP::frmFTP(FtpSettingsEditor& editor, Prompter& prompter, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      editor_(editor), prompter_(prompter) {
    setObjectName(QStringLiteral("frmFTP"));
    setWindowTitle(QStringLiteral("FTP设定"));
    // 9600 by 7200 twips, converted to pixels for the screen.
    setFixedSize(Twips::toPixels(9600), Twips::toPixels(7200));
    WidgetStyle::setBackground(this, kWindowColour);
    buildSwitch();
    buildPanel();
    buildButtons();
    connectControls();
    // Runs last, after connectControls, so that checking a transfer option fires applyTransferOn
    // or applyTransferOff.
    showSettings(editor_.opening());
    // Centred in the primary screen's available area; when there is no screen, the window keeps
    // its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

void frmFTP::buildSwitch() {
    heading(this, "Label4", "远程传输状态设定", QRect(240, 720, 2535, 375));
    optFTPoff_ = option(this, "optFTPoff", "关闭远程传输功能", QRect(480, 1125, 2895, 375));
    optFTPon_ = option(this, "optFTPon", "开启远程传输功能", QRect(480, 1440, 2775, 495));
    // Parented to the window, which owns it.
    auto* transfer = new QButtonGroup(this);
    transfer->addButton(optFTPoff_);
    transfer->addButton(optFTPon_);
}

void frmFTP::buildPanel() {
    Frame1_ = new QFrame(this);
    Frame1_->setObjectName(QStringLiteral("Frame1"));
    // Controls placed in the frame below are measured in twips from the frame's corner, not the
    // window's.
    WidgetStyle::place(Frame1_, 120, 1920, 8895, 4095);
    heading(Frame1_, "Label3", "FTP 信息设定", QRect(120, 120, 2175, 375));
    cmdChgSet_ = WidgetStyle::button(Frame1_, QStringLiteral("cmdChgSet"), kUnlockCaption,
                                     UiFont::song(12), QRect(3000, 120, 1095, 375));
    // Index i follows the order of kBoxLayouts and of the box(i) accessors; for example, box 1 is
    // txtFTPport.
    for (int i = 0; i < kBoxes; ++i) {
        const BoxLayout& layout = kBoxLayouts[i];
        // For the port, the caption spans 3600 − 3360 = 240 twips, enough room for its colon
        // alone.
        QLabel* caption = WidgetStyle::label(
            Frame1_, WidgetStyle::indexedName("lblNote", i), QString::fromUtf8(layout.caption),
            UiFont::song(kTextPoints),
            QRect(layout.captionLeft, layout.top, layout.left - layout.captionLeft, kBoxHeight));
        auto* entry = new QLineEdit(Frame1_);
        entry->setObjectName(QLatin1String(layout.name));
        entry->setFont(UiFont::song(kTextPoints));
        WidgetStyle::place(entry, layout.left, layout.top, layout.width, kBoxHeight);
        entry->setAutoFillBackground(true);
        // Painted as locked at first; showSettings sets the real lock afterwards.
        paintBox(entry, true);
        boxes_[static_cast<size_t>(i)] = entry;
        // Only the port's colon is drawn larger and bold.
        if (i == 1) {
            caption->setFont(UiFont::song(18, true));
        }
    }
    // A star for each character, whatever the style would draw.
    txtPassWord()->setEchoMode(QLineEdit::Password);
    txtPassWord()->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    // Not part of kBoxLayouts; it sits in the right half of the panel, on the address row (top
    // 600).
    chkFTPS_ = new QCheckBox(QStringLiteral("加密传输（FTPS）"), Frame1_);
    chkFTPS_->setObjectName(QStringLiteral("chkFTPS"));
    chkFTPS_->setFont(UiFont::song(kTextPoints));
    WidgetStyle::place(chkFTPS_, 4440, 600, 3500, kBoxHeight);

    heading(Frame1_, "Label2", "测试纪录发送方式设置", QRect(0, 2900, 3015, 375));
    optAutoSend_ =
        option(Frame1_, "optAutoSend", "每次测试完成自动发送数据", QRect(240, 3300, 3975, 375));
    optManuSend_ =
        option(Frame1_, "optManuSend", "测试完成记录数据等待手动发送", QRect(240, 3720, 4815, 375));
    // A second group, so the sending choice is independent of the transfer switch.
    auto* sending = new QButtonGroup(this);
    sending->addButton(optAutoSend_);
    sending->addButton(optManuSend_);
}

void frmFTP::buildButtons() {
    // Larger bold text, used only for the two main buttons.
    const QFont font = UiFont::song(21.75, true);
    CmdSure_ = WidgetStyle::button(this, QStringLiteral("CmdSure"), QStringLiteral("确定"), font,
                                   QRect(1320, 6240, 1935, 735), kSureColour);
    CmdCalce_ = WidgetStyle::button(this, QStringLiteral("CmdCalce"), QStringLiteral("取消"), font,
                                    QRect(5880, 6240, 2055, 735), kCancelColour);
}

void frmFTP::connectControls() {
    // toggled fires both for the button losing the check and for the one gaining it; acting only
    // on true runs exactly one handler per switch.
    connect(optFTPon_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            applyTransferOn();
        }
    });
    connect(optFTPoff_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            applyTransferOff();
        }
    });
    connect(cmdChgSet_, &QPushButton::clicked, this, &frmFTP::toggleLock);
    connect(CmdSure_, &QPushButton::clicked, this, &frmFTP::confirm);
    // Cancelling closes without emitting confirmed, so nothing is stored.
    connect(CmdCalce_, &QPushButton::clicked, this, &QWidget::close);
}

// This relies on a freshly built window: neither transfer option is checked yet, so
// setChecked(true) emits toggled. On a button that is already checked, it would emit nothing.
void frmFTP::showSettings(const FtpSettings& settings) {
    txtFTPaddress()->setText(settings.FTPaddress);
    txtFTPport()->setText(settings.FTPport);
    txtUserID()->setText(settings.FTPuserID);
    txtPassWord()->setText(settings.FTPpassword);
    txtFTPpath()->setText(settings.FTPpath);
    txtCAfile()->setText(settings.caFile);
    chkFTPS_->setChecked(settings.secure);
    (settings.AutoSend ? optAutoSend_ : optManuSend_)->setChecked(true);
    // Needed for the off case: applyTransferOff keeps whatever lock is in place, so the boxes are
    // locked and the encryption box disabled here first.
    setLocked(true);
    // Checked here, the option's own reaction sets the panel up, as a click would.
    (settings.FTPen ? optFTPon_ : optFTPoff_)->setChecked(true);
}

// Turning transfer back on also relocks the boxes and resets the caption, so an unlocked state
// does not survive an off-and-on switch. chkFTPS_ stays disabled until the operator unlocks.
void frmFTP::applyTransferOn() {
    for (QWidget* control :
         std::initializer_list<QWidget*>{optAutoSend_, optManuSend_, cmdChgSet_}) {
        control->setEnabled(true);
    }
    for (QLineEdit* entry : boxes_) {
        entry->setEnabled(true);
    }
    cmdChgSet_->setText(kUnlockCaption);
    setLocked(true);
}

// The lock stays as it is; the controls are only greyed out.
void frmFTP::applyTransferOff() {
    for (QWidget* control :
         std::initializer_list<QWidget*>{optAutoSend_, optManuSend_, cmdChgSet_, chkFTPS_}) {
        control->setEnabled(false);
    }
    for (QLineEdit* entry : boxes_) {
        entry->setEnabled(false);
    }
}

// Locked boxes are read-only rather than disabled, so they keep their colours and text. The check
// box is enabled only when the boxes are unlocked and transfer is on; for example,
// setLocked(false) while transfer is off leaves it disabled.
void frmFTP::setLocked(bool locked) {
    for (QLineEdit* entry : boxes_) {
        entry->setReadOnly(locked);
        paintBox(entry, locked);
    }
    chkFTPS_->setEnabled(!locked && optFTPon_->isChecked());
}

void frmFTP::toggleLock() {
    // Reads the state back from the caption: 更改设置 means locked, so a click unlocks the boxes and
    // shows 锁定设置.
    const bool unlocking = cmdChgSet_->text() == kUnlockCaption;
    setLocked(!unlocking);
    cmdChgSet_->setText(unlocking ? kLockCaption : kUnlockCaption);
}

// Reads every control whatever its lock or enabled state, so a disabled panel's settings are
// returned as shown.
FtpSettings frmFTP::edited() const {
    FtpSettings settings;
    settings.FTPen = optFTPon_->isChecked();
    settings.AutoSend = optAutoSend_->isChecked();
    settings.FTPaddress = txtFTPaddress()->text();
    settings.FTPport = txtFTPport()->text();
    settings.FTPuserID = txtUserID()->text();
    settings.FTPpassword = txtPassWord()->text();
    settings.FTPpath = txtFTPpath()->text();
    settings.secure = chkFTPS_->isChecked();
    // Only the CA file path loses its surrounding spaces; the other texts go to the editor as
    // typed.
    settings.caFile = txtCAfile()->text().trimmed();
    return settings;
}

void frmFTP::confirm() {
    FtpConfirmation confirmation;
    // The editor checks and stores the settings; an AppError from it is a refusal to report to the
    // operator.
    try {
        confirmation = editor_.confirm(edited());
    } catch (const AppError& refused) {
        prompter_.notice(refused.description(), PromptIcon::Warning);
        // An InvalidSetting refusal moves the focus to the port box.
        if (refused.number() == ErrorNumber::InvalidSetting) {
            txtFTPport()->setFocus(Qt::OtherFocusReason);
        }
        // The window stays open with the operator's edits, and nothing is emitted.
        return;
    }
    // Emitted before the window closes.
    emit confirmed(confirmation);
    close();
}
