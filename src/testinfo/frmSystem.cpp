/*
 * Builds the test-information window, fills it through TestInfoSettings, and on confirmation
 * checks and stores it, then lets ProductNumbering decide whether numbering stays on. Opening the
 * window closes both serial lines through TestInfoPorts so the tester line can be probed for free
 * ports. The scanner's list is those ports minus the tester's choice and is rebuilt whenever that
 * choice changes. An on-screen keypad types into the text field that last had the focus, which an
 * event filter tracks. Closing, by any route, emits closing once and reopens the lines with the
 * scanner type last loaded or stored.
 */
#include "testinfo/frmSystem.h"

#include "common/AppError.h"
#include "common/AppState.h"
#include "common/Twips.h"
#include "common/UiFont.h"
#include "platform/Prompter.h"
#include "platform/WidgetStyle.h"
#include "testinfo/PortProbe.h"
#include "testinfo/ProductNumbering.h"
#include "testinfo/TestInfoPorts.h"
#include "testinfo/TestInfoSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

namespace {

constexpr std::uint32_t kAreaColour = 0xFDE9D2;
constexpr std::uint32_t kEntryColour = 0xC0FFFF;
constexpr std::uint32_t kEntryTextColour = 0x008000;
constexpr std::uint32_t kSaveColour = 0xFFC0C0;
constexpr std::uint32_t kCancelColour = 0xFFC0FF;
// This and every position below are twips, the unit the QRect arguments named twips carry to
// WidgetStyle::place.
constexpr int kRowHeight = 330;
constexpr int kSelectLength = 50;

// indexed("lbl", 3) gives "lbl(3)", the form of the controls' object names.
QString indexed(const char* name, int index) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

QFont textFont() {
    return UiFont::song(10.5);
}

void styleEntry(QWidget* entry) {
    entry->setFont(textFont());
    WidgetStyle::setBackground(entry, kEntryColour);
    WidgetStyle::setTextColour(entry, kEntryTextColour);
}

QComboBox* makeList(QWidget* parent, const char* name, QRect twips) {
    auto* list = new QComboBox(parent);
    list->setObjectName(QLatin1String(name));
    WidgetStyle::place(list, twips.x(), twips.y(), twips.width(), twips.height());
    styleEntry(list);
    return list;
}

template <typename Button>
Button* makeChoice(QWidget* parent, const QString& objectName, const QString& caption,
                   QRect twips) {
    auto* choice = new Button(caption, parent);
    choice->setObjectName(objectName);
    choice->setFont(textFont());
    WidgetStyle::place(choice, twips.x(), twips.y(), twips.width(), twips.height());
    return choice;
}

// Text that is not in the list gives findText -1, which leaves nothing selected.
void selectText(QComboBox* list, const QString& text) {
    list->setCurrentIndex(list->findText(text, Qt::MatchExactly));
}

} // namespace

frmSystem::frmSystem(SoftSet& softSet, AppState& app, ProductNumbering& numbering,
                     TestInfoPorts& ports, Prompter& prompter, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      softSet_(softSet), app_(app), numbering_(numbering), ports_(ports), prompter_(prompter) {
    setObjectName(QStringLiteral("frmSystem"));
    setWindowTitle(QStringLiteral("测试信息设定"));
    setFixedSize(Twips::toPixels(9600), Twips::toPixels(6675));
    auto* area = new QFrame(this);
    area->setObjectName(QStringLiteral("fraInfo"));
    WidgetStyle::place(area, 0, 0, 7320, 6675);
    WidgetStyle::setBackground(area, kAreaColour);
    buildFields(area);
    buildPortRows(area);
    buildOptions(area);
    buildButtons();
    connectControls();
    // Loading comes after connectControls: filling cboTestport_ fires rebuildScannerPorts, so
    // cboBarCom_ already holds the scanner ports when showScanner picks the stored one.
    loadSettings();
    // Centres the window on the primary screen's available area. Without a screen it stays where
    // Qt places it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

// Five rows of two fields: 1 and 2, 3 and 5, 4 and 7, 6 and 9, 8 and 10.
void frmSystem::buildFields(QWidget* area) {
    WidgetStyle::label(area, QStringLiteral("lblHeading"), QStringLiteral("基本信息设定"),
                       UiFont::song(12, true), QRect(120, 120, 3000, kRowHeight));
    const int rows[5][2] = {{1, 2}, {3, 5}, {4, 7}, {6, 9}, {8, 10}};
    const int captionLefts[2] = {120, 3720};
    for (int row = 0; row < 5; ++row) {
        // Rows are 450 twips apart: row 2 (fields 4 and 7) sits at 540 + 2 × 450 = 1440.
        const int top = 540 + row * 450;
        for (int side = 0; side < 2; ++side) {
            const int i = rows[row][side];
            const auto index = static_cast<size_t>(i);
            lbl_[index] = WidgetStyle::label(
                area, indexed("lbl", i), QString::fromUtf8(TestInfoSettings::field(i).caption),
                textFont(), QRect(captionLefts[side], top, 960, kRowHeight));
            auto* field = new QLineEdit(area);
            field->setObjectName(indexed("Txtsystem", i));
            WidgetStyle::place(field, captionLefts[side] + 960, top, 2400, kRowHeight);
            styleEntry(field);
            field->installEventFilter(this);
            // The field is stored at its own number, so index 0 of Txtsystem_ and lbl_ stays
            // empty.
            Txtsystem_[index] = field;
        }
    }
    // Tab order follows the field numbers, as the keypad's CurrentField does.
    for (int i = 1; i < TestInfoForm::kFields; ++i) {
        setTabOrder(Txtsystem(i), Txtsystem(i + 1));
    }
}

void frmSystem::buildPortRows(QWidget* area) {
    const int top = 2790;
    WidgetStyle::label(area, QStringLiteral("lblTestport"), QStringLiteral("通信端口"), textFont(),
                       QRect(120, top, 960, kRowHeight));
    cboTestport_ = makeList(area, "cboTestport", QRect(1080, top, 2400, kRowHeight));
    WidgetStyle::label(area, QStringLiteral("lblBaudrate"), QStringLiteral("波 特 率"), textFont(),
                       QRect(3720, top, 960, kRowHeight));
    cboBaudrate_ = makeList(area, "cboBaudrate", QRect(4680, top, 2400, kRowHeight));

    const int scannerTop = 4500;
    chkBarCode_ = makeChoice<QCheckBox>(area, QStringLiteral("chkBarCode"),
                                        QStringLiteral("使用条形码扫描器"),
                                        QRect(120, scannerTop, 2280, kRowHeight));
    optType_[0] = makeChoice<QRadioButton>(area, indexed("optType", 0), QStringLiteral("com接口"),
                                           QRect(2460, scannerTop, 1200, kRowHeight));
    cboBarCom_ = makeList(area, "cboBarCom", QRect(3660, scannerTop, 1500, kRowHeight));
    optType_[1] = makeChoice<QRadioButton>(area, indexed("optType", 1), QStringLiteral("USB接口"),
                                           QRect(5340, scannerTop, 1300, kRowHeight));
    // The group keeps the two interface options exclusive. Their ids 0 and 1 match the
    // ScannersType values.
    auto* interfaces = new QButtonGroup(this);
    interfaces->addButton(optType_[0], 0);
    interfaces->addButton(optType_[1], 1);
}

void frmSystem::buildOptions(QWidget* area) {
    WidgetStyle::label(area, QStringLiteral("lblAutoAdd"), QStringLiteral("自动编号处理"),
                       UiFont::song(12, true), QRect(120, 3300, 3000, kRowHeight));
    optAutoAdd1_ = makeChoice<QRadioButton>(area, QStringLiteral("optAutoAdd1"),
                                            QStringLiteral("下一次“启动”时产品编号自动加 \"1\""),
                                            QRect(360, 3690, 6720, kRowHeight));
    optAutoAdd2_ = makeChoice<QRadioButton>(area, QStringLiteral("optAutoAdd2"),
                                            QStringLiteral("下一次“启动”时产品编号不自动加 \"1\""),
                                            QRect(360, 4050, 6720, kRowHeight));
    // No ids are needed here, since the choice is read from optAutoAdd1_ alone.
    auto* numbering = new QButtonGroup(this);
    numbering->addButton(optAutoAdd1_);
    numbering->addButton(optAutoAdd2_);

    auto* startMode = new QGroupBox(QStringLiteral("测试启动方式"), area);
    startMode->setObjectName(QStringLiteral("fraStart"));
    startMode->setFont(textFont());
    WidgetStyle::place(startMode, 120, 4950, 7080, 1560);
    // Opt_ is indexed 1 to 3 to match the STARTway values.
    Opt_[1] = makeChoice<QRadioButton>(startMode, QStringLiteral("Opt1"),
                                       QStringLiteral("点击\"启动\"按钮启动测试"),
                                       QRect(240, 420, 3300, kRowHeight));
    Opt_[2] = makeChoice<QRadioButton>(startMode, QStringLiteral("Opt2"),
                                       QStringLiteral("条形码输入后启动测试"),
                                       QRect(3600, 420, 3300, kRowHeight));
    Opt_[3] = makeChoice<QRadioButton>(startMode, QStringLiteral("Opt3"),
                                       QStringLiteral("以上两种方式都可以启动测试"),
                                       QRect(240, 900, 6600, kRowHeight));
}

// The keypad never takes the focus, so the text field keeps its caret and selection.
void frmSystem::buildButtons() {
    const QFont font = UiFont::song(14.25, true);
    cmdSave_ = new QPushButton(QStringLiteral("确认"), this);
    cmdSave_->setObjectName(QStringLiteral("cmdSave"));
    cmdCancle_ = new QPushButton(QStringLiteral("取消"), this);
    cmdCancle_->setObjectName(QStringLiteral("cmdCancle"));
    WidgetStyle::place(cmdSave_, 7440, 240, 1920, 660);
    WidgetStyle::place(cmdCancle_, 7440, 1020, 1920, 660);
    WidgetStyle::setBackground(cmdSave_, kSaveColour);
    WidgetStyle::setBackground(cmdCancle_, kCancelColour);
    cmdSave_->setFont(font);
    cmdCancle_->setFont(font);

    for (int key = 0; key < kKeys; ++key) {
        // Keys 1 to 9 take positions 0 to 8, three to a row. Key 0 takes position 9, and keys from
        // 10 on keep their own number. Example: key 5 is position 4, so column 1, row 1, at 7440 +
        // 660 and 1920 + 660 twips.
        const int position = key == 0 ? 9 : (key <= 9 ? key - 1 : key);
        QString caption = QString::number(key);
        if (key == 10) {
            caption = QStringLiteral(".");
        } else if (key == kClearKey) {
            caption = QStringLiteral("清除");
        }
        auto* button = new QPushButton(caption, this);
        button->setObjectName(indexed("cmdkey", key));
        button->setFont(key == kClearKey ? UiFont::song(10.5, true) : font);
        button->setFocusPolicy(Qt::NoFocus);
        WidgetStyle::place(button, 7440 + (position % 3) * 660, 1920 + (position / 3) * 660, 600,
                           600);
        cmdkey_[static_cast<size_t>(key)] = button;
    }
}

void frmSystem::connectControls() {
    connect(cboTestport_, &QComboBox::currentIndexChanged, this, &frmSystem::rebuildScannerPorts);
    connect(chkBarCode_, &QCheckBox::toggled, this, &frmSystem::applyScannerTick);
    connect(optType_[0], &QRadioButton::toggled, this, &frmSystem::applyInterface);
    connect(optType_[1], &QRadioButton::toggled, this, &frmSystem::applyInterface);
    connect(cmdSave_, &QPushButton::clicked, this, &frmSystem::confirm);
    // Cancel goes through close(), so closeEvent reopens the lines just as after a confirmation.
    connect(cmdCancle_, &QPushButton::clicked, this, &QWidget::close);
    for (int key = 0; key < kKeys; ++key) {
        connect(cmdkey(key), &QPushButton::clicked, this, [this, key] { pressKey(key); });
    }
}

// Each step that fails is passed over and the next one still runs.
void frmSystem::loadSettings() {
    // The scanner controls start disabled. showScanner enables them only when the loaded settings
    // tick the scanner.
    applyScannerTick(false);
    TestInfoForm form;
    try {
        form = TestInfoSettings::load(softSet_, app_, numbering_);
    } catch (const AppError&) {
        // After a failed load only the program-wide scanner tick is kept. The rest stays at
        // TestInfoForm's defaults: empty texts, ScannersType 0, no start mode, no numbering
        // choice.
        form.BarCode = app_.BarCode;
    }
    // Kept for closeEvent: the lines reopen with this type until a confirmation stores another.
    scannersType_ = form.ScannersType;
    showForm(form);
    try {
        // The lines are closed before fillPortLists probes, so the tester's own port can open and
        // be listed.
        ports_.closePorts();
    } catch (const AppError&) {
        // A line that does not close is still probed around.
    }
    fillPortLists(form);
    showScanner(form);
    if (form.STARTway >= 1 && form.STARTway <= 3) {
        Opt(form.STARTway)->setChecked(true);
    }
    // The keypad writes into field 1 until another field gets the focus.
    CurrentField_ = 1;
}

void frmSystem::showForm(const TestInfoForm& form) {
    if (form.AutoAdd) {
        (*form.AutoAdd ? optAutoAdd1_ : optAutoAdd2_)->setChecked(true);
    }
    // Any other stored type leaves both interface options unchecked.
    if (form.ScannersType == 0 || form.ScannersType == 1) {
        optType(form.ScannersType)->setChecked(true);
    }
    for (int i = 1; i <= TestInfoForm::kFields; ++i) {
        Txtsystem(i)->setText(form.Txtsystem[static_cast<size_t>(i)]);
    }
}

void frmSystem::fillPortLists(const TestInfoForm& form) {
    cboTestport_->clear();
    cboTestport_->addItems(PortProbe::freePorts(ports_.probePort()));
    if (cboTestport_->count() > 0) {
        const int stored = cboTestport_->findText(form.Testport, Qt::MatchExactly);
        // A stored port that is not free now falls back to the first free one.
        cboTestport_->setCurrentIndex(stored >= 0 ? stored : 0);
    }
    cboBaudrate_->clear();
    cboBaudrate_->addItems(
        {QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600")});
    // A stored rate that is not one of the three leaves no rate selected, and a confirmation then
    // stores an empty rate.
    selectText(cboBaudrate_, form.TestBaudrate);
}

void frmSystem::showScanner(const TestInfoForm& form) {
    chkBarCode_->setChecked(form.BarCode);
    applyScannerTick(form.BarCode);
    if (!form.BarCode) {
        return;
    }
    if (form.ScannersType == 0) {
        cboBarCom_->setEnabled(true);
        // cboBarCom_ holds the free ports minus the tester's, so a stored scanner port that is
        // missing there falls back to the first entry.
        const int stored = cboBarCom_->findText(form.BarCom, Qt::MatchExactly);
        cboBarCom_->setCurrentIndex(stored >= 0 ? stored : 0);
    } else if (form.ScannersType == 1) {
        // For any other type the list keeps the enabled state applyScannerTick gave it.
        cboBarCom_->setEnabled(false);
    }
}

void frmSystem::rebuildScannerPorts() {
    QStringList testerPorts;
    for (int i = 0; i < cboTestport_->count(); ++i) {
        testerPorts.append(cboTestport_->itemText(i));
    }
    cboBarCom_->clear();
    cboBarCom_->addItems(PortProbe::scannerPorts(testerPorts, cboTestport_->currentIndex()));
    // Nothing stays selected after a rebuild, so a new tester port makes the operator choose the
    // scanner port again. check refuses it empty when a serial scanner is ticked.
    cboBarCom_->setCurrentIndex(-1);
}

void frmSystem::applyScannerTick(bool ticked) {
    optType(0)->setEnabled(ticked);
    optType(1)->setEnabled(ticked);
    cboBarCom_->setEnabled(ticked);
}

void frmSystem::applyInterface() {
    // When the box is not ticked, applyScannerTick has already disabled the list, and the
    // interface change must not enable it.
    if (chkBarCode_->isChecked()) {
        cboBarCom_->setEnabled(optType(0)->isChecked());
    }
}

TestInfoForm frmSystem::currentForm() const {
    TestInfoForm form;
    for (int i = 1; i <= TestInfoForm::kFields; ++i) {
        form.Txtsystem[static_cast<size_t>(i)] = Txtsystem(i)->text();
    }
    form.Testport = cboTestport_->currentText();
    form.TestBaudrate = cboBaudrate_->currentText();
    form.BarCode = chkBarCode_->isChecked();
    // With neither option checked the form says USB (1).
    form.ScannersType = optType(0)->isChecked() ? 0 : 1;
    form.BarCom = cboBarCom_->currentText();
    // With no start mode checked STARTway stays 0, and store then leaves the stored mode alone.
    for (int way = 1; way <= 3; ++way) {
        if (Opt(way)->isChecked()) {
            form.STARTway = way;
        }
    }
    // AutoAdd always has a value here: false when neither option is checked.
    form.AutoAdd = optAutoAdd1_->isChecked();
    return form;
}

void frmSystem::confirm() {
    const TestInfoForm form = currentForm();
    if (const std::optional<TestInfoRefusal> refusal = TestInfoSettings::check(form)) {
        prompter_.notice(refusal->message, PromptIcon::Information);
        if (refusal->field > 0) {
            QLineEdit* field = Txtsystem(refusal->field);
            if (refusal->selectText) {
                // Selecting the text lets the operator type over the field that holds a space.
                field->setSelection(0, kSelectLength);
            }
            field->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    try {
        TestInfoSettings::store(form, softSet_, app_);
    } catch (const AppError& error) {
        prompter_.notice(error.description(), PromptIcon::Warning);
        return;
    }
    scannersType_ = form.ScannersType;
    // A start mode is only announced when one is checked.
    if (form.STARTway != 0) {
        emit startWayChanged(form.STARTway);
    }
    emit informationStored();
    const bool autoAdd = optAutoAdd1_->isChecked();
    // Field 5 is the product number. When numbering was chosen but confirmSetUp turns it off
    // because the operator declined a number without digits, the option is switched to match.
    if (!numbering_.confirmSetUp(autoAdd, Txtsystem(5)->text(), prompter_) && autoAdd) {
        optAutoAdd2_->setChecked(true);
    }
    close();
}

void frmSystem::pressKey(int index) {
    QLineEdit* field = Txtsystem(CurrentField_);
    if (index == kClearKey) {
        // Clearing empties the whole field. The other keys insert at the caret, replacing any
        // selected text.
        field->clear();
    } else {
        field->insert(index == 10 ? QStringLiteral(".") : QString::number(index));
    }
    // The keypad buttons take no focus, so this only keeps the field the active one.
    field->setFocus(Qt::OtherFocusReason);
}

// The keypad writes into the field the operator was last in.
bool frmSystem::eventFilter(QObject* watched, QEvent* event) {
    // Only the ten text fields have this filter installed. The loop records which one took the
    // focus.
    if (event->type() == QEvent::FocusIn) {
        for (int i = 1; i <= TestInfoForm::kFields; ++i) {
            if (watched == Txtsystem(i)) {
                CurrentField_ = i;
            }
        }
    }
    // The base filter lets the event go on to the field unchanged.
    return QWidget::eventFilter(watched, event);
}

// However the window closes, the main window comes back and the lines reopen with what is
// stored now; a line that cannot be reopened is reported and stays closed.
void frmSystem::closeEvent(QCloseEvent* event) {
    // closed_ makes the closing signal and the reopening happen only once, however many close
    // events arrive.
    if (!closed_) {
        closed_ = true;
        emit closing();
        // Each line that failed to reopen is reported on its own, and the window still closes.
        for (const QString& failure : ports_.reopenPorts(scannersType_)) {
            prompter_.notice(failure, PromptIcon::Warning);
        }
    }
    event->accept();
}
