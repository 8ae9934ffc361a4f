/*
 * Builds the parameter-setting window and moves one group between its controls and
 * ParameterGroups. The constructor builds the area, buttons and keypad, then fills the lists and
 * loads the active group. showGroup writes a group into the controls, and groupOnScreen reads one
 * back for groups_.confirm, whose failure selects the offending field. eventFilter records which
 * entry field was last focused and its selection, so keypadPressed can write there. The window
 * closes only after a successful confirm, a cancel or its close box.
 */
#include "params/frmparaset.h"

#include "common/AppError.h"
#include "common/Twips.h"
#include "common/UiFont.h"
#include "params/EntryField.h"
#include "params/EntryFieldValidator.h"
#include "params/KindLayout.h"
#include "params/ParameterGroups.h"
#include "platform/Prompter.h"
#include "platform/WidgetStyle.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr std::uint32_t kAreaColour = 0xFDE9D2;
constexpr std::uint32_t kFieldColour = 0xC0FFFF;
constexpr std::uint32_t kFieldTextColour = 0x008000;
constexpr std::uint32_t kEditingColour = 0xFFC0FF;
constexpr std::uint32_t kSaveColour = 0xFFC0C0;
constexpr std::uint32_t kCancelColour = 0xFFC0FF;
constexpr std::uint32_t kKeyColour = 0xC0C0C0;
// Row tops sit 840 twips apart; slot n uses kRowTops[n - 1].
constexpr int kRowTops[kSlotCount] = {1200, 2040, 2880, 3720, 4560, 5400};
constexpr int kControlHeight = 315;
// Keys 0 to 9 are digits, and these two ids follow them. The ids also index cmdkey_.
constexpr int kKeypadKeyClear = 11;
constexpr int kKeypadKeyPoint = 10;
// A failing field is selected from its start over this many characters.
constexpr int kSelectedOnFailure = 10;
// These indices must match the order in which fillLists adds the entries: "60Hz" and "停止" first.
constexpr int kSixtyHertzEntry = 0;
constexpr int kFiftyHertzEntry = 1;
constexpr int kStopEntry = 0;
constexpr int kContinueEntry = 1;

// For example, indexed("cboTerm", 3) gives "cboTerm(3)".
QString indexed(const char* name, int index) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

// All positions are in twips; the height defaults to kControlHeight.
QRect at(int left, int top, int width, int height = kControlHeight) {
    return {left, top, width, height};
}

// The operator's edits of a field are held to its rule by the field's validator. Texts the
// program writes (a loaded group, a kind's defaults, the keypad's keys) are not held to it: the
// keypad may put a point anywhere and a stored text is shown whole. Taking the validator off for
// the write also leaves the field counted as valid, so the next edit of the operator is checked.
template <typename Write> void writeByProgram(QLineEdit* edit, Write write) {
    // The field's own rule is saved and put back unchanged once the write is done.
    const QValidator* rule = edit->validator();
    edit->setValidator(nullptr);
    write();
    edit->setValidator(rule);
}

void putText(QLineEdit* edit, const QString& text) {
    writeByProgram(edit, [&] { edit->setText(text); });
}

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption,
                        std::uint32_t colour, QRect twips, double points) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setFont(UiFont::song(points, true));
    WidgetStyle::place(button, twips.x(), twips.y(), twips.width(), twips.height());
    WidgetStyle::setBackground(button, colour);
    return button;
}

} // namespace

// The order matters. fillLists needs the lists created, and loadActiveGroup needs them filled, so
// that showGroup's index settings find entries.
frmparaset::frmparaset(ParameterGroups& groups, Prompter& prompter, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      groups_(groups), prompter_(prompter) {
    setObjectName(QStringLiteral("frmparaset"));
    setWindowTitle(QStringLiteral("测试参数设定"));
    setFixedSize(Twips::toPixels(9495), Twips::toPixels(6615));
    setFont(UiFont::song(10.5));
    buildSettingsArea();
    buildButtons();
    buildKeypad();
    fillLists();
    loadActiveGroup();
}

void frmparaset::buildSettingsArea() {
    auto* area = new QFrame(this);
    area->setObjectName(QStringLiteral("fraParameters"));
    WidgetStyle::place(area, 0, 0, 6855, 6615);
    WidgetStyle::setBackground(area, kAreaColour);
    const QFont font = UiFont::song(10.5);
    WidgetStyle::label(area, QStringLiteral("lblGroup"), QStringLiteral("设置"), font,
                       at(240, 450, 600, 270));
    cboGroup_ = makeList(area, QStringLiteral("cboGroup"), at(840, 420, 1215));
    WidgetStyle::label(area, QStringLiteral("lblFrequ"), QStringLiteral("频率"), font,
                       at(2280, 450, 480, 270));
    cboFrequ_ = makeList(area, QStringLiteral("cboFrequ"), at(2760, 420, 1215));
    WidgetStyle::label(area, QStringLiteral("lblGoon"), QStringLiteral("遇不合格项"), font,
                       at(4560, 450, 1080, 270));
    cboGoon_ = makeList(area, QStringLiteral("cboGoon"), at(5640, 420, 1095));
    for (int n = 1; n <= kSlotCount; ++n) {
        buildSlotRow(area, n);
    }
    // fillLists blocks this list's signals, so its first selection does not reach groupChosen; the
    // constructor loads the group itself.
    connect(cboGroup_, &QComboBox::currentIndexChanged, this, &frmparaset::groupChosen);
}

void frmparaset::buildSlotRow(QWidget* area, int n) {
    SlotRow& r = rows_.at(static_cast<size_t>(n - 1));
    const int top = kRowTops[n - 1];
    const QFont font = UiFont::song(10.5);
    r.cboTerm = makeList(area, indexed("cboTerm", n), at(120, top, 1095));
    r.txtExport =
        makeField(area, indexed("txtExport", n), at(1320, top, 855), ParameterField::First);
    r.lblExport = WidgetStyle::label(area, indexed("lblExport", n), QString(), font,
                                     at(2190, top + 30, 330, 270));
    r.txtOver = makeField(area, indexed("txtOver", n), at(2520, top, 1095), ParameterField::Second);
    r.lblOver = WidgetStyle::label(area, indexed("lblOver", n), QString(), font,
                                   at(3630, top + 30, 540, 270));
    // cboExt and txtExt share one rectangle. applyKind shows at most one of them, since a third is
    // either a shown mode or text.
    r.cboExt = makeList(area, indexed("cboExt", n), at(4200, top, 1095));
    r.txtExt = makeField(area, indexed("txtExt", n), at(4200, top, 1095), ParameterField::Third);
    r.lblExt = WidgetStyle::label(area, indexed("lblExt", n), QString(), font,
                                  at(5400, top + 30, 330, 270));
    r.txtTime = makeField(area, indexed("txtTime", n), at(5760, top, 735), ParameterField::Time);
    WidgetStyle::label(area, indexed("lblTimeUnit", n), QStringLiteral("s"), font,
                       at(6525, top + 30, 240, 270));
    // Any change of kind that is not signal-blocked resets the slot to that kind's defaults.
    connect(r.cboTerm, &QComboBox::currentIndexChanged, this, [this, n] { applyKind(n); });
}

QLineEdit* frmparaset::makeField(QWidget* area, const QString& name, QRect twips,
                                 ParameterField field) {
    auto* edit = new QLineEdit(area);
    edit->setObjectName(name);
    edit->setAlignment(Qt::AlignCenter);
    WidgetStyle::place(edit, twips.x(), twips.y(), twips.width(), twips.height());
    WidgetStyle::setBackground(edit, kFieldColour);
    WidgetStyle::setTextColour(edit, kFieldTextColour);
    // The window watches every entry field's focus, so the keypad knows its target.
    edit->installEventFilter(this);
    new EntryFieldValidator(field, edit);
    return edit;
}

QComboBox* frmparaset::makeList(QWidget* area, const QString& name, QRect twips) {
    auto* list = new QComboBox(area);
    list->setObjectName(name);
    WidgetStyle::place(list, twips.x(), twips.y(), twips.width(), twips.height());
    WidgetStyle::setBackground(list, kFieldColour);
    WidgetStyle::setTextColour(list, kFieldTextColour);
    return list;
}

void frmparaset::buildButtons() {
    cmdSave_ = makeButton(this, QStringLiteral("cmdSave"), QStringLiteral("确认"), kSaveColour,
                          at(7080, 360, 2175, 735), 15);
    cmdCancle_ = makeButton(this, QStringLiteral("cmdCancle"), QStringLiteral("取消"),
                            kCancelColour, at(7080, 1320, 2175, 735), 15);
    connect(cmdSave_, &QPushButton::clicked, this, &frmparaset::confirm);
    connect(cmdCancle_, &QPushButton::clicked, this, &frmparaset::cancel);
}

// Keys in the order of the keypad's rows: 1 2 3 / 4 5 6 / 7 8 9 / 0 . 清除.
void frmparaset::buildKeypad() {
    // cmdkey_ is indexed by key id, not by place. For example, place 10 is the point key, at left
    // 7080 + 750 = 7830 and top 2760 + 900 * 3 = 5460.
    const int order[kKeypadKeys] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, kKeypadKeyPoint, kKeypadKeyClear};
    for (int place = 0; place < kKeypadKeys; ++place) {
        const int k = order[place];
        const QString caption = k == kKeypadKeyClear   ? QStringLiteral("清除")
                                : k == kKeypadKeyPoint ? QStringLiteral(".")
                                                       : QString::number(k);
        QPushButton* key =
            makeButton(this, indexed("cmdkey", k), caption, kKeyColour,
                       at(7080 + 750 * (place % 3), 2760 + 900 * (place / 3), 675, 780), 14);
        // The field being edited keeps the focus and its selection while a key is pressed.
        key->setFocusPolicy(Qt::NoFocus);
        connect(key, &QPushButton::clicked, this, [this, k] { keypadPressed(k); });
        cmdkey_.at(static_cast<size_t>(k)) = key;
    }
}

void frmparaset::fillLists() {
    // The blocker keeps the initial selection below from calling groupChosen, which would select
    // and load the group a second time.
    const QSignalBlocker blockGroup(cboGroup_);
    for (int group = 1; group <= groups_.groupCount(); ++group) {
        cboGroup_->addItem(QString::number(group) + QStringLiteral("组"));
    }
    cboFrequ_->addItems({QStringLiteral("60Hz"), QStringLiteral("50Hz")});
    cboGoon_->addItems({QStringLiteral("停止"), QStringLiteral("继续")});
    for (const SlotRow& r : rows_) {
        const QSignalBlocker blockTerm(r.cboTerm);
        // Entries are added in code order, so a list index equals the kind's code.
        for (int code = 0; code < kItemKindCodes; ++code) {
            r.cboTerm->addItem(itemKindName(static_cast<ItemKind>(code)));
        }
        // No kind is selected until showGroup sets one; the blocker keeps applyKind from running
        // on this reset.
        r.cboTerm->setCurrentIndex(-1);
    }
    const int active = groups_.GroupNow();
    // An active group outside 1 to groupCount leaves no group selected; for example, 0 gives -1.
    cboGroup_->setCurrentIndex(active >= 1 && active <= groups_.groupCount() ? active - 1 : -1);
}

void frmparaset::loadActiveGroup() {
    ParameterRow::Reading reading;
    // A load error becomes one more problem, and the default group read so far is shown.
    try {
        reading = groups_.loadGroup();
    } catch (const AppError& error) {
        reading.problems << error.description();
    }
    showGroup(reading.group);
    if (!reading.problems.isEmpty()) {
        prompter_.notice(QStringLiteral("第%1组参数有误，无法读出的部分已按空项或默认值显示，"
                                        "请检查后确认：\n")
                                 .arg(groups_.GroupNow()) +
                             reading.problems.join(QLatin1Char('\n')),
                         PromptIcon::Warning);
    }
}

void frmparaset::showGroup(const ParameterGroup& group) {
    cboFrequ_->setCurrentIndex(group.fiftyHertz ? kFiftyHertzEntry : kSixtyHertzEntry);
    cboGoon_->setCurrentIndex(group.continues ? kContinueEntry : kStopEntry);
    for (int n = 1; n <= kSlotCount; ++n) {
        const ParameterGroup::Slot& slot = group.items.at(static_cast<size_t>(n - 1));
        const SlotRow& r = row(n);
        {
            // The signal is blocked and applyKind is called directly. setCurrentIndex emits
            // nothing when the index is unchanged, yet the defaults, visibility and units must
            // still be set.
            const QSignalBlocker blockTerm(r.cboTerm);
            r.cboTerm->setCurrentIndex(itemKindCode(slot.kind));
        }
        // applyKind writes the kind's defaults first; the stored texts below then overwrite them.
        applyKind(n);
        if (slot.kind == ItemKind::None) {
            continue;
        }
        putText(r.txtExport, slot.first);
        putText(r.txtOver, slot.second);
        putText(r.txtTime, slot.time);
        const KindLayout layout = KindLayout::of(slot.kind);
        if (layout.thirdKind == KindLayout::Third::Text) {
            putText(r.txtExt, slot.third);
        } else if (!layout.modes.isEmpty()) {
            // A stored mode not in the list gives findText's -1, which leaves no mode selected.
            r.cboExt->setCurrentIndex(r.cboExt->findText(slot.third));
        }
    }
}

// Choosing a kind always replaces what the slot held with the kind's defaults.
void frmparaset::applyKind(int n) {
    const SlotRow& r = row(n);
    const int code = r.cboTerm->currentIndex();
    // An index of -1 or an unknown code is treated as an empty kind.
    const ItemKind kind = itemKindFromCode(code).value_or(ItemKind::None);
    const KindLayout layout = KindLayout::of(kind);
    const bool modes = !layout.modes.isEmpty();
    // The mode list is refilled for any kind with modes, even when the combo stays hidden.
    // groupOnScreen then reads its first mode as that slot's third.
    if (modes) {
        r.cboExt->clear();
        r.cboExt->addItems(layout.modes);
        r.cboExt->setCurrentIndex(0);
    }
    r.cboExt->setVisible(layout.thirdKind == KindLayout::Third::ShownMode);
    const bool text = layout.thirdKind == KindLayout::Third::Text;
    r.txtExt->setVisible(text);
    r.lblExt->setVisible(text);
    if (text) {
        putText(r.txtExt, layout.third);
        r.lblExt->setText(layout.thirdUnit);
    }
    // Defaults are written past the validators, so each field is left counted as valid.
    putText(r.txtExport, layout.first);
    putText(r.txtOver, layout.second);
    putText(r.txtTime, layout.time);
    r.lblExport->setText(layout.firstUnit);
    r.lblOver->setText(layout.secondUnit);
}

void frmparaset::groupChosen(int index) {
    // Nothing happens for no selection or for the group already active, so setting the list to
    // match GroupNow does not reload.
    if (index < 0 || index + 1 == groups_.GroupNow()) {
        return;
    }
    // The group is selected first because loadGroup and the warning both use GroupNow.
    groups_.selectGroup(index + 1);
    loadActiveGroup();
}

ParameterGroup frmparaset::groupOnScreen() const {
    ParameterGroup group;
    // The number comes from GroupNow, not from the group list's text.
    group.number = groups_.GroupNow();
    group.fiftyHertz = cboFrequ_->currentIndex() == kFiftyHertzEntry;
    group.continues = cboGoon_->currentIndex() == kContinueEntry;
    for (int n = 1; n <= kSlotCount; ++n) {
        const SlotRow& r = row(n);
        ParameterGroup::Slot& slot = group.items.at(static_cast<size_t>(n - 1));
        slot.kind = itemKindFromCode(r.cboTerm->currentIndex()).value_or(ItemKind::None);
        if (slot.kind == ItemKind::None) {
            continue;
        }
        slot.first = r.txtExport->text();
        slot.second = r.txtOver->text();
        slot.time = r.txtTime->text();
        const KindLayout layout = KindLayout::of(slot.kind);
        // The third is the text field, the current mode (hidden or not), or empty for a kind with
        // neither.
        slot.third = layout.thirdKind == KindLayout::Third::Text ? r.txtExt->text()
                     : layout.modes.isEmpty()                    ? QString()
                                                                 : r.cboExt->currentText();
    }
    return group;
}

void frmparaset::confirm() {
    try {
        // A returned failure or an AppError keeps the window open; only a clean confirm closes it.
        if (const auto failure = groups_.confirm(groupOnScreen())) {
            prompter_.message(QCoreApplication::applicationName(), failure->message,
                              PromptIcon::None, PromptButtons::Ok);
            selectFailingField(failure->field, failure->slot);
            return;
        }
    } catch (const AppError& error) {
        prompter_.systemError(error);
        return;
    }
    close();
}

void frmparaset::selectFailingField(ParameterField which, int slot) {
    QLineEdit* edit = field(which, slot);
    // For example, a text of "123" selects its three characters; longer texts select the first
    // ten.
    edit->setSelection(0, std::min<int>(kSelectedOnFailure, int(edit->text().size())));
    edit->setFocus();
}

void frmparaset::cancel() {
    // Cancelling tells ParameterGroups first, then closes, which emits closed through closeEvent.
    groups_.cancel();
    close();
}

void frmparaset::closeEvent(QCloseEvent* event) {
    event->accept();
    emit closed();
}

void frmparaset::showEvent(QShowEvent* event) {
    // Centring happens only on the first show; later shows keep the window where it was left.
    if (!centred_) {
        centred_ = true;
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            move(screen->availableGeometry().center() - rect().center());
        }
    }
    QWidget::showEvent(event);
}

// A hidden field keeps CurrentField but takes no key from the keypad.
void frmparaset::keypadPressed(int k) {
    const EntryField::Place place = EntryField::placeOf(CurrentField_);
    QLineEdit* edit = field(place.field, place.slot);
    if (edit->isHidden()) {
        return;
    }
    // When another control holds the focus, the selection saved at FocusOut is restored, so the
    // key replaces what the operator had selected. A zero-length selection only places the cursor.
    if (!edit->hasFocus()) {
        edit->setSelection(lastSelection_.start, lastSelection_.length);
        if (lastSelection_.length == 0) {
            edit->setCursorPosition(lastSelection_.start);
        }
    }
    writeByProgram(edit, [&] {
        // Clear empties the whole field, whatever is selected.
        if (k == kKeypadKeyClear) {
            edit->clear();
        } else if (EntryField::fits(place.field, int(edit->text().size()),
                                    int(edit->selectedText().size()), 1)) {
            edit->insert(k == kKeypadKeyPoint ? QStringLiteral(".") : QString::number(k));
        }
    });
    // Focus returns to the field, so the next key press needs no restored selection.
    edit->setFocus();
}

QLineEdit* frmparaset::field(ParameterField which, int slot) const {
    switch (which) {
    case ParameterField::First:
        return txtExport(slot);
    case ParameterField::Second:
        return txtOver(slot);
    case ParameterField::Third:
        return txtExt(slot);
    case ParameterField::Time:
        break;
    }
    // Time, and any value outside the switch, map to the time field.
    return txtTime(slot);
}

bool frmparaset::isParameterField(QObject* object, ParameterField* which, int* slot) const {
    // Searches the 24 entry fields; objects found nowhere are not entry fields.
    for (int n = 1; n <= kSlotCount; ++n) {
        for (ParameterField f : {ParameterField::First, ParameterField::Second,
                                 ParameterField::Third, ParameterField::Time}) {
            if (field(f, n) == object) {
                *which = f;
                *slot = n;
                return true;
            }
        }
    }
    return false;
}

bool frmparaset::eventFilter(QObject* watched, QEvent* event) {
    ParameterField which = ParameterField::First;
    int slot = 0;
    // Events of other objects go straight to the base filter.
    if (!isParameterField(watched, &which, &slot)) {
        return QWidget::eventFilter(watched, event);
    }
    auto* edit = static_cast<QLineEdit*>(watched);
    switch (event->type()) {
    case QEvent::FocusIn:
        WidgetStyle::setBackground(edit, kEditingColour);
        // Focus sets CurrentField_, which keypadPressed decodes back into a field and slot.
        CurrentField_ = EntryField::code(which, slot);
        break;
    case QEvent::FocusOut:
        // The line edit drops its selection when it loses the focus; the keypad still needs it.
        lastSelection_ = edit->hasSelectedText()
                             ? Selection{edit->selectionStart(), int(edit->selectedText().size())}
                             : Selection{edit->cursorPosition(), 0};
        WidgetStyle::setBackground(edit, kFieldColour);
        break;
    default:
        break;
    }
    // The filter never consumes an event; the line edit still handles every one.
    return QWidget::eventFilter(watched, event);
}
