/*
 * Builds the main window from rectangles in twips: six areas in a fixed order, then a record of
 * the designed geometry. Every resize lays the controls out again and re-fits captions and value
 * tooltips to the new widths. A close from the title bar is turned into closeRequested until
 * closeForGood approves it. Enter in the barcode box becomes barcodeEnterPressed. The tester
 * line's state also recolours the start button.
 */
#include "shell/frmMain.h"

#include "common/Twips.h"
#include "common/UiFont.h"
#include "platform/DesignColours.h"
#include "platform/WidgetStyle.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

namespace {

// The colours are uint32 values in the bgr order that the colour parameters of makePanel and
// setResultLine are named for.
constexpr std::uint32_t kWindowColour = 0xFFC0C0;
constexpr std::uint32_t kResultColour = 0xEEEB98;
constexpr std::uint32_t kInfoColour = 0xFBDAB4;
// A tester line that is down stands out as a failed verdict does: bold white on red, and the
// green of "启动" gives way to grey while no test can run.
constexpr std::uint32_t kLineDownColour = 0x0000D0;
constexpr std::uint32_t kLineDownText = 0xFFFFFF;
constexpr std::uint32_t kLineUpText = 0x000000;
constexpr std::uint32_t kGoColour = 0x00C000;
constexpr std::uint32_t kGoIdleColour = 0xC0C0C0;
// The button panel's fourth row holds "统计分析", "中心数据库" and the central status, so the
// window and its lower panels are one row taller than the nine buttons would need.
constexpr int kWindowHeight = 7875;
// Frame4 and Frame3 share this height, so both lower panels end at the window's bottom: 5040 +
// 2835 = 7875 = kWindowHeight.
constexpr int kButtonPanelHeight = 2835;
// The smallest size a caption of the information panel steps down to.
constexpr double kSmallestCaptionPoints = 6;

QFrame* makePanel(QWidget* parent, const char* name, QRect twips, std::uint32_t bgr,
                  bool bordered) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameShape(bordered ? QFrame::Box : QFrame::NoFrame);
    WidgetStyle::place(panel, twips.x(), twips.y(), twips.width(), twips.height());
    WidgetStyle::setBackground(panel, bgr);
    return panel;
}

// One caption and value field of the information panel, placed by their lefts in twips.
struct NoteField {
    // index picks the lblNote_ slot and the object-name suffix. A caption is as wide as the gap up
    // to its value, e.g. 720 - 0 = 720 twips.
    int index;
    const char* caption;
    int captionLeft;
    int valueLeft;
    int top;
    int width;
};

} // namespace

// Every control has to exist before ResizeInit at the end, so that the scaler records its designed
// geometry; the window is sized before it is centred on rect().
frmMain::frmMain(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("安全性能综合测试仪"));
    resize(Twips::toPixels(9510), Twips::toPixels(kWindowHeight));
    setFont(UiFont::song(14.25));
    WidgetStyle::setBackground(this, kWindowColour);
    buildResultArea();
    buildStartStop();
    buildLineStates();
    buildInformationPanel();
    buildButtonPanel();
    buildSummaryPanel();
    // Besides the title-bar buttons, keys that work while a scanner types into the barcode box.
    connect(new QShortcut(QKeySequence(Qt::Key_F11), this), &QShortcut::activated, this,
            &frmMain::ToggleMaximize);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_M), this), &QShortcut::activated, this,
            &frmMain::MinimizeWindow);
    // There may be no primary screen, and then the window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    ResizeInit();
}

void frmMain::buildResultArea() {
    // The six result lines are 555 twips apart and 465 tall, so the last, at 3015, ends at 3480,
    // inside the frame's 3615.
    QFrame* frame1 = makePanel(this, "Frame1", QRect(0, 0, 6855, 3615), kResultColour, false);
    const int tops[kResultLines] = {240, 795, 1350, 1905, 2460, 3015};
    for (int i = 0; i < kResultLines; ++i) {
        QLabel* line =
            WidgetStyle::label(frame1, WidgetStyle::indexedName("lblResult", i), QString(),
                               UiFont::song(21.75, true), QRect(0, tops[i], 6735, 465));
        WidgetStyle::setBackground(line, kResultColour);
        lblResult_[static_cast<size_t>(i)] = line;
    }
}

QPushButton* frmMain::makeButton(QWidget* parent, const char* name, const QString& caption,
                                 double points, std::uint32_t bgr, QRect twips) {
    QPushButton* button = WidgetStyle::button(parent, QLatin1String(name), caption,
                                              UiFont::song(points, true), twips, bgr);
    // Clicking a button never takes keyboard focus away from the barcode box, where a scanner
    // types.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void frmMain::buildStartStop() {
    cmdGo_ = makeButton(this, "cmdGo", QStringLiteral("启动"), 26.25, kGoColour,
                        QRect(7440, 600, 1695, 810));
    cmdStop_ = makeButton(this, "cmdStop", QStringLiteral("停止"), 26.25, 0x8080FF,
                          QRect(7440, 2160, 1695, 765));
    cmdHelp_ =
        makeButton(this, "cmdHelp", QStringLiteral("?"), 24, 0xC0E0FF, QRect(8760, 0, 600, 495));
}

// The tester line takes the free space between the start and the stop button, in the bold of a
// result; the scanner line the space below stop.
void frmMain::buildLineStates() {
    // The tester line fills 1425 to 2145 twips, between the bottom of cmdGo (600 + 810 = 1410) and
    // the top of cmdStop (2160).
    lblTesterLine_ = WidgetStyle::label(this, QStringLiteral("lblTesterLine"), QString(),
                                        UiFont::song(12, true), QRect(6900, 1425, 2580, 720));
    lblTesterLine_->setWordWrap(true);
    lblScannerLine_ = WidgetStyle::label(this, QStringLiteral("lblScannerLine"), QString(),
                                         UiFont::song(9), QRect(6900, 3000, 2580, 255));
    for (QLabel* label : {lblTesterLine_, lblScannerLine_}) {
        label->setAlignment(Qt::AlignCenter);
        WidgetStyle::setBackground(label, kWindowColour);
    }
}

// Background and text colour are always set as a pair, so a line that comes back up returns to the
// window's colours. For the tester line, only the colour of cmdGo changes, not whether it can be
// clicked.
void frmMain::showLineState(QLabel* label, const QString& text, bool down) {
    label->setText(text);
    WidgetStyle::setBackground(label, down ? kLineDownColour : kWindowColour);
    WidgetStyle::setTextColour(label, down ? kLineDownText : kLineUpText);
    if (label == lblTesterLine_) {
        WidgetStyle::setBackground(cmdGo_, down ? kGoIdleColour : kGoColour);
    }
}

void frmMain::buildInformationPanel() {
    // The fields sit in three rows at tops 240, 600 and 960. The product number (index 4) gets
    // 2880 twips, reaching 9360. Slots 0 and 10 of lblNote_ never get a label and stay null.
    QFrame* frame2 = makePanel(this, "Frame2", QRect(0, 3600, 9495, 1455), kInfoColour, true);
    const NoteField fields[] = {
        {1, "公司名称", 0, 720, 240, 1080},      {2, "公司代号", 1875, 2640, 240, 1080},
        {3, "产品名称", 3765, 4440, 240, 1080},  {5, "型号规格", 5685, 6480, 240, 1080},
        {9, "测试时间", 7605, 8280, 240, 1080},  {6, "流水线号", 0, 720, 600, 1080},
        {7, "操 作 员", 1875, 2640, 600, 1080},  {8, "测试日期", 3765, 4440, 600, 1080},
        {4, "产品编号", 5685, 6480, 600, 2880},  {11, "订 单 号", 0, 720, 960, 1080},
        {12, "报检单号", 1875, 2640, 960, 1080}, {13, "本批批量", 3765, 4440, 960, 1080},
    };
    const QFont font = UiFont::song(9);
    for (const NoteField& f : fields) {
        lblCaptions_.append(WidgetStyle::label(
            frame2, WidgetStyle::indexedName("lblCaption", f.index), QString::fromUtf8(f.caption),
            font, QRect(f.captionLeft, f.top, f.valueLeft - f.captionLeft, 255)));
        QLabel* value =
            WidgetStyle::label(frame2, WidgetStyle::indexedName("lblNote", f.index), QString(),
                               font, QRect(f.valueLeft, f.top, f.width, 255));
        WidgetStyle::setBackground(value, DesignColours::kEntry);
        lblNote_[static_cast<size_t>(f.index)] = value;
    }
    lblCaptions_.append(WidgetStyle::label(frame2, WidgetStyle::indexedName("lblCaption", 10),
                                           QStringLiteral("条 形 码"), font,
                                           QRect(5685, 960, 795, 255)));
    // The captions are fitted only once all of them exist, including the barcode caption that has
    // no value label.
    fitCaptions();
    txtNote10_ = new QLineEdit(frame2);
    txtNote10_->setObjectName(QStringLiteral("txtNote(10)"));
    txtNote10_->setFont(font);
    WidgetStyle::place(txtNote10_, 6480, 960, 2895, 270);
    WidgetStyle::setEntryColours(txtNote10_);
    // Routes the box's key presses through eventFilter so that Enter can be reported.
    txtNote10_->installEventFilter(this);
    // Below the last row: the product number field shows the test on the board, this the next.
    lblNextNo_ = WidgetStyle::label(frame2, QStringLiteral("lblNextNo"), QString(), font,
                                    QRect(5685, 1230, 3690, 225));
}

void frmMain::showNextProductNo(const QString& number) {
    // An empty number clears the line; "A0002" shows as "下一个产品编号：A0002".
    lblNextNo_->setText(number.isEmpty() ? QString() : QStringLiteral("下一个产品编号：") + number);
}

void frmMain::buildButtonPanel() {
    QFrame* frame4 =
        makePanel(this, "Frame4", QRect(0, 5040, 6135, kButtonPanelHeight), kWindowColour, false);
    struct ButtonSpec {
        const char* name;
        const char* caption;
        QPushButton** slot;
    };
    // i % 3 picks the column and i / 3 the row, so CmdSend (i = 7) sits at left 2070, top 1440.
    const ButtonSpec buttons[9] = {
        {"cmdparaset", "测试参数设定", &cmdparaset_},
        {"cmdsystem", "测试信息设定", &cmdsystem_},
        {"CmdCheck", "本机自检", &CmdCheck_},
        {"cmdSave", "保存当前信息", &cmdSave_},
        {"cmdSaveSet", "自动保存", &cmdSaveSet_},
        {"cmdPrint", "打印当前信息", &cmdPrint_},
        {"CmdFTP", "FTP 设定", &CmdFTP_},
        {"CmdSend", "手动发送", &CmdSend_},
        {"cmdDataBase", "查询过往纪录", &cmdDataBase_},
    };
    const int tops[3] = {120, 780, 1440};
    const int lefts[3] = {120, 2070, 4020};
    for (int i = 0; i < 9; ++i) {
        const ButtonSpec& b = buttons[i];
        *b.slot = makeButton(frame4, b.name, QString::fromUtf8(b.caption), 12, kWindowColour,
                             QRect(lefts[i % 3], tops[i / 3], 1800, 570));
    }
    // The fourth row: the windows of our own that the main window opens, as big as the rest, and
    // the central status beside its button.
    cmdCentral_ = makeButton(frame4, "cmdCentral", QStringLiteral("中心数据库"), 12, kWindowColour,
                             QRect(120, 2100, 1800, 570));
    // The status label is taller than a button (690 twips) so that two wrapped lines fit; it ends
    // at 2760, inside the panel's 2835.
    lblCentral_ = WidgetStyle::label(frame4, QStringLiteral("lblCentral"), QString(),
                                     UiFont::song(9), QRect(2070, 2070, 1800, 690));
    lblCentral_->setWordWrap(true);
    cmdStatistics_ = makeButton(frame4, "cmdStatistics", QStringLiteral("统计分析"), 12,
                                kWindowColour, QRect(4020, 2100, 1800, 570));
}

void frmMain::buildSummaryPanel() {
    QFrame* frame3 =
        makePanel(this, "Frame3", QRect(6120, 5040, 3375, kButtonPanelHeight), kInfoColour, false);
    for (int i = 0; i < kSummaryLines; ++i) {
        QLabel* line = WidgetStyle::label(frame3, WidgetStyle::indexedName("lblparadis", i),
                                          QString(), UiFont::song(9), QRect(0, 270 * i, 3375, 270));
        const std::uint32_t colour = i == 0 ? 0xC6F3D8 : (i % 2 == 1 ? kInfoColour : 0xB2E1D8);
        WidgetStyle::setBackground(line, colour);
        if (i == 0) {
            line->setAlignment(Qt::AlignCenter);
        }
        lblparadis_[static_cast<size_t>(i)] = line;
    }
}

// The box is set only when its text differs, so that echoing what the operator typed leaves the
// caret where it is.
void frmMain::showNote(int index, const QString& text) {
    // Index 10 is the editable barcode box, not a label, and gets no tooltip check.
    if (index == 10) {
        if (txtNote10_->text() != text) {
            txtNote10_->setText(text);
        }
        return;
    }
    lblNote(index)->setText(text);
    showWholeValue(lblNote(index));
}

// A caption wider than its place steps down a quarter point at a time until it fits.
void frmMain::fitCaptions() {
    // Captions start at 9 points and step 9, 8.75, 8.5 and so on. The loop stops once the caption
    // fits or reaches 6 points, and a caption still too wide at 6 keeps 6.
    for (QLabel* caption : lblCaptions_) {
        QFont font = caption->font();
        while (font.pointSizeF() > kSmallestCaptionPoints &&
               QFontMetrics(font).horizontalAdvance(caption->text()) >
                   caption->contentsRect().width()) {
            font.setPointSizeF(font.pointSizeF() - 0.25);
        }
        caption->setFont(font);
    }
}

// A value wider than its box keeps its font, and its whole text is the box's tooltip.
void frmMain::showWholeValue(QLabel* value) {
    const bool cut =
        value->fontMetrics().horizontalAdvance(value->text()) > value->contentsRect().width();
    // The tooltip is cleared once the text fits, so a shorter value does not keep an older value's
    // tooltip.
    value->setToolTip(cut ? value->text() : QString());
}

void frmMain::setResultLine(int slot, const QString& text, std::uint32_t bgr) {
    // A slot outside 0 to 5, e.g. 6, is ignored and leaves the lines as they were.
    if (slot < 0 || slot >= kResultLines) {
        return;
    }
    QLabel* line = lblResult(slot);
    line->setText(text);
    WidgetStyle::setBackground(line, bgr);
}

void frmMain::clearResultLines() {
    for (QLabel* line : lblResult_) {
        line->clear();
        // The background goes back to the result colour as well, so a verdict's colour does not
        // carry over to the next test.
        WidgetStyle::setBackground(line, kResultColour);
    }
}

void frmMain::focusBarcode() {
    txtNote10_->setFocus(Qt::OtherFocusReason);
}

void frmMain::MinimizeWindow() {
    setWindowState(windowState() | Qt::WindowMinimized);
}

void frmMain::ToggleMaximize() {
    // While minimised the shortcut does nothing. Leaving maximised centres the window across the
    // screen's free area but keeps its current y.
    if (windowState() & Qt::WindowMinimized) {
        return;
    }
    if (windowState() & Qt::WindowMaximized) {
        setWindowState(windowState() & ~Qt::WindowMaximized);
        if (const QScreen* screen = this->screen()) {
            const QRect area = screen->availableGeometry();
            move(area.x() + (area.width() - width()) / 2, y());
        }
        return;
    }
    setWindowState(windowState() | Qt::WindowMaximized);
}

void frmMain::ResizeInit() {
    scaler_.ResizeInit(*this);
}

void frmMain::ResizeForm() {
    // After the scaler has laid the controls out, captions are re-fitted and value tooltips
    // rechecked against the new widths. The null check skips slots 0 and 10, which have no label.
    scaler_.ResizeForm(*this);
    fitCaptions();
    for (QLabel* value : lblNote_) {
        if (value != nullptr) {
            showWholeValue(value);
        }
    }
}

void frmMain::resizeEvent(QResizeEvent* event) {
    ResizeForm();
    QWidget::resizeEvent(event);
}

void frmMain::closeForGood() {
    // The flag is set before close() so that closeEvent accepts this close; it is never cleared.
    closeApproved_ = true;
    close();
}

void frmMain::closeEvent(QCloseEvent* event) {
    if (closeApproved_) {
        event->accept();
        return;
    }
    // The window stays open; only closeForGood, called after the exit procedure agrees, lets a
    // later close through.
    event->ignore();
    emit closeRequested();
}

void frmMain::changeEvent(QEvent* event) {
    // Only gaining activation emits; losing it emits nothing.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        emit activated();
    }
    QWidget::changeEvent(event);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtNote10_ && event->type() == QEvent::KeyPress) {
        const auto key = static_cast<QKeyEvent*>(event)->key();
        // Return and keypad Enter both count. The event is not consumed, so the box still receives
        // the key as usual.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            emit barcodeEnterPressed();
        }
    }
    return QWidget::eventFilter(watched, event);
}
