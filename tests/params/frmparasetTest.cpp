/*
 * Drives the parameter window over a fresh copy of the shipped settings through the
 * ShippedParameterGroups fixture, recording every prompt in a RecordingPrompter. The tests cover
 * opening, switching groups and picking kinds. Saving stores the row and GroupNow, sends a "#S"
 * command and then a frame, and reports one heading. Validation shows its message and focuses the
 * failing field. Further tests check the on-screen keypad and per-field input rules for typed,
 * pasted, dropped and composed text. They also check broken stored rows and a group number beyond
 * the table.
 */
#include "params/frmparaset.h"
#include "GroupOf.h"
#include "ShippedParameterGroups.h"
#include "common/AppState.h"
#include "params/ParameterFrame.h"
#include "params/ParameterGroups.h"
#include "params/ParameterRow.h"
#include "platform/Database.h"
#include "platform/WidgetStyle.h"
#include "settings/Defaults.h"
#include "settings/ParaSet.h"
#include "settings/SoftSet.h"
#include "support/RecordingPrompter.h"
#include "support/ShippedAppDir.h"
#include "tester/ParameterSummary.h"

#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using K = ItemKind;

namespace {

// The parameter window over a fresh copy of the shipped settings database; bytes for the tester
// and summaries for the main window are recorded.
class ParameterWindow : public testing::Test, public ShippedParameterGroups {
protected:
    // Writes a group's row straight into ParaSet, bypassing the window; the tests call it before
    // opening the window so that switching to that group finds the stored row.
    void storeGroup(int number, ParameterGroup group) {
        group.number = number;
        paraSet->storeRow(number, ParameterRow::write(group));
    }

    frmparaset& open() {
        // Builds a new window over the fixture's groups and the recording prompter; prompts raised
        // while constructing it, as for a broken or missing group, are already recorded when this
        // returns.
        window = std::make_unique<frmparaset>(*groups, prompter);
        return *window;
    }

    // Shown and active, so that focus moves as it does for the operator.
    frmparaset& openActive() {
        open();
        window->show();
        window->activateWindow();
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function returning a
        // value; a window that never activates fails the test while the caller goes on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return *window;
    }

    RecordingPrompter prompter;
    std::unique_ptr<frmparaset> window;
};

QString text(QLineEdit* edit) {
    return edit->text();
}

// The ways text reaches a field besides typing; each brings its whole text as one edit.
enum class Way { Pasted, Dropped, Composed };

// Names the way in failure messages; Composed leaves the switch so that the trailing return gives
// every path a value.
const char* nameOf(Way way) {
    switch (way) {
    case Way::Pasted:
        return "pasted";
    case Way::Dropped:
        return "dropped";
    case Way::Composed:
        break;
    }
    return "composed by an input method";
}

// Pasting goes through the system clipboard and replaces its text. A drop is sent as the enter,
// move and drop events that a real drag delivers, at the edit's centre. Composition is one input
// method event carrying only a commit string, so the whole text arrives as a single insertion.
void bring(Way way, QLineEdit* edit, const QString& incoming) {
    switch (way) {
    case Way::Pasted:
        QGuiApplication::clipboard()->setText(incoming);
        edit->paste();
        return;
    case Way::Dropped: {
        QMimeData data;
        data.setText(incoming);
        const QPoint at = edit->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &move);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &drop);
        return;
    }
    case Way::Composed:
        break;
    }
    QInputMethodEvent composed;
    composed.setCommitString(incoming);
    QCoreApplication::sendEvent(edit, &composed);
}

} // namespace

TEST_F(ParameterWindow, OpensWithItsListsAndTheActiveGroup) {
    frmparaset& w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("测试参数设定"));
    // Combo indices follow the codes: group index 0 is group 1, and kind index n is kind code n
    // with index 0 empty, so the shipped default group shows kind n in row n. The leakage row
    // shows its mode combo, while the withstand mode sits in a hidden one; the power row shows its
    // third text, while the ground row hides it.
    ASSERT_EQ(w.cboGroup()->count(), 99);
    EXPECT_EQ(w.cboGroup()->itemText(0), QStringLiteral("1组"));
    EXPECT_EQ(w.cboGroup()->itemText(98), QStringLiteral("99组"));
    EXPECT_EQ(w.cboGroup()->currentText(), QStringLiteral("1组"));
    EXPECT_EQ(w.cboFrequ()->itemText(0), QStringLiteral("60Hz"));
    EXPECT_EQ(w.cboFrequ()->currentText(), QStringLiteral("50Hz"));
    EXPECT_EQ(w.cboGoon()->itemText(0), QStringLiteral("停止"));
    EXPECT_EQ(w.cboGoon()->currentText(), QStringLiteral("继续"));
    // Field numbers run across the 24 edits: first texts 1–6, second texts 7–12, third texts 13–18
    // and times 19–24. This follows from the later values 7 for txtOver(1), 17 for txtExt(5) and
    // 21 for txtTime(3). At opening the first field of row 1 is current.
    EXPECT_EQ(w.CurrentField(), 1);
    EXPECT_TRUE(prompter.shown.isEmpty());
    const char* kinds[] = {"", "接地", "绝缘", "耐压", "泄漏", "功率", "启动"};
    for (int n = 1; n <= 6; ++n) {
        ASSERT_EQ(w.cboTerm(n)->count(), 7);
        for (int code = 0; code < 7; ++code) {
            EXPECT_EQ(w.cboTerm(n)->itemText(code), QString::fromUtf8(kinds[code]));
        }
        EXPECT_EQ(w.cboTerm(n)->currentIndex(), n);
        EXPECT_EQ(w.findChild<QComboBox*>(QStringLiteral("cboTerm(%1)").arg(n)), w.cboTerm(n));
    }
    EXPECT_EQ(text(w.txtExport(1)), QStringLiteral("25"));
    EXPECT_EQ(w.lblOver(1)->text(), QStringLiteral("mΩ"));
    EXPECT_TRUE(w.cboExt(3)->isHidden());
    EXPECT_EQ(w.cboExt(3)->currentText(), QStringLiteral("冷态"));
    EXPECT_EQ(text(w.txtOver(3)), QStringLiteral("20.50"));
    EXPECT_FALSE(w.cboExt(4)->isHidden());
    EXPECT_EQ(w.cboExt(4)->currentText(), QStringLiteral("动态"));
    EXPECT_FALSE(w.txtExt(5)->isHidden());
    EXPECT_EQ(text(w.txtExt(5)), QStringLiteral("6000"));
    EXPECT_EQ(w.lblExt(6)->text(), QStringLiteral("A"));
    EXPECT_TRUE(w.txtExt(1)->isHidden());
    EXPECT_EQ(text(w.txtTime(6)), QStringLiteral("4"));
}

TEST_F(ParameterWindow, ShowsTheStoredTextsOfGroup99) {
    // Group 99 is the last combo entry. Its flags, both false, show as 60Hz and stop; the None
    // slot and the slots absent from the list show kind index 0 with empty texts and hidden
    // extras.
    storeGroup(99, groupOf({{K::None, "", "", "", ""},
                            {K::Leakage, "250", "0.04", "静态", "3"},
                            {K::Withstand, "3000", "10.5", "冷态", "60"}},
                           false, false));
    app.GroupNow = 99;
    frmparaset& w = open();
    EXPECT_EQ(w.cboGroup()->currentText(), QStringLiteral("99组"));
    EXPECT_EQ(w.cboFrequ()->currentText(), QStringLiteral("60Hz"));
    EXPECT_EQ(w.cboGoon()->currentText(), QStringLiteral("停止"));
    EXPECT_EQ(w.cboTerm(1)->currentIndex(), 0);
    EXPECT_TRUE(text(w.txtExport(1)).isEmpty());
    EXPECT_TRUE(w.lblExport(1)->text().isEmpty());
    EXPECT_TRUE(w.cboExt(1)->isHidden() && w.txtExt(1)->isHidden() && w.lblExt(1)->isHidden());
    EXPECT_EQ(w.cboExt(2)->currentText(), QStringLiteral("静态"));
    EXPECT_EQ(text(w.txtOver(2)), QStringLiteral("0.04"));
    EXPECT_EQ(text(w.txtTime(3)), QStringLiteral("60"));
    EXPECT_TRUE(w.cboExt(3)->isHidden());
    EXPECT_EQ(w.cboTerm(4)->currentIndex(), 0);
}

TEST_F(ParameterWindow, ChoosingAKindPutsItsLayoutAndDefaults) {
    frmparaset& w = open();
    // Choosing a kind overwrites the row's texts and unit labels with that kind's defaults,
    // discarding the edit made just before.
    w.txtOver(4)->setText(QStringLiteral("1.5"));
    w.cboTerm(4)->setCurrentIndex(1);
    EXPECT_TRUE(w.cboExt(4)->isHidden());
    EXPECT_EQ(text(w.txtExport(4)), QStringLiteral("25"));
    EXPECT_EQ(text(w.txtOver(4)), QStringLiteral("500"));
    EXPECT_EQ(text(w.txtTime(4)), QStringLiteral("2"));
    EXPECT_EQ(w.lblExport(4)->text(), QStringLiteral("A"));

    w.cboTerm(1)->setCurrentIndex(6);
    EXPECT_FALSE(w.txtExt(1)->isHidden());
    EXPECT_EQ(text(w.txtExt(1)), QStringLiteral("20.0"));
    EXPECT_EQ(w.lblOver(1)->text(), QStringLiteral("A"));

    w.cboTerm(1)->setCurrentIndex(4);
    EXPECT_TRUE(w.txtExt(1)->isHidden());
    EXPECT_EQ(w.cboExt(1)->count(), 2);
    EXPECT_EQ(w.cboExt(1)->currentText(), QStringLiteral("动态"));

    // Index 0 empties the row's texts and unit labels and hides the mode combo.
    w.cboTerm(1)->setCurrentIndex(0);
    EXPECT_TRUE(w.cboExt(1)->isHidden());
    EXPECT_TRUE(text(w.txtExport(1)).isEmpty() && text(w.txtTime(1)).isEmpty());
    EXPECT_TRUE(w.lblOver(1)->text().isEmpty());
}

TEST_F(ParameterWindow, SwitchingGroupsDropsEditsAndCancelRestoresTheStoredGroup) {
    storeGroup(2, groupOf({{K::Insulation, "500", "20", "", "5"}}));
    frmparaset& w = open();
    QSignalSpy closed(&w, &frmparaset::closed);
    w.txtExport(1)->setText(QStringLiteral("12"));
    // Index 0 is already current, so no change happens, no reload follows and the edit survives.
    w.cboGroup()->setCurrentIndex(0);
    EXPECT_EQ(text(w.txtExport(1)), QStringLiteral("12"));

    // A real switch sets app.GroupNow and loads the stored row; group 2 was stored with one slot,
    // so row 2 shows kind 0. Switching back loads group 1 and discards the unsaved edit.
    w.cboGroup()->setCurrentIndex(1);
    EXPECT_EQ(app.GroupNow, 2);
    EXPECT_EQ(text(w.txtExport(1)), QStringLiteral("500"));
    EXPECT_EQ(w.cboTerm(2)->currentIndex(), 0);
    w.cboGroup()->setCurrentIndex(0);
    EXPECT_EQ(text(w.txtExport(1)), QStringLiteral("25"));

    w.cboGroup()->setCurrentIndex(1);
    // Cancel restores app.GroupNow to the group active when the window opened, closes the window
    // and sends nothing.
    w.cmdCancle()->click();
    EXPECT_EQ(app.GroupNow, 1);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(ParameterWindow, ConfirmSendsTheGroupOnTheScreenAndCloses) {
    frmparaset& w = open();
    QSignalSpy closed(&w, &frmparaset::closed);
    // Index 6 selects group 7. Clearing row 2, picking the second leakage mode and choosing stop
    // make the expected group differ from the default in those three places.
    w.cboGroup()->setCurrentIndex(6);
    w.cboTerm(2)->setCurrentIndex(0);
    w.cboExt(4)->setCurrentIndex(1);
    w.cboGoon()->setCurrentIndex(0);
    w.cmdSave()->click();
    ASSERT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();
    ParameterGroup expected = defaultGroup();
    expected.items[1] = {};
    expected.items[3].third = QStringLiteral("静态");
    expected.continues = false;
    // A save makes two line writes: the "#S" command, then the frame that ParameterFrame::build
    // makes for the group. The frames are compared as spaced hex so that a mismatch prints
    // readable bytes. It also reports one summary heading and stores 7 as GroupNow in the soft
    // settings.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0], QByteArray("#S"));
    EXPECT_EQ(sent[1].toHex(' '), ParameterFrame::build(expected).toHex(' '));
    EXPECT_EQ(headings, QStringList{QStringLiteral("第7组  频率50Hz  遇不合格项停止")});
    EXPECT_EQ(softSet->number(QLatin1String(SoftSetField::GroupNow)), 7);
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(ParameterWindow, AGroupStoredButNotSentIsReportedSo) {
    // Every line write throws this error, so the save can store the group but cannot send it.
    lineFailure = AppError(ErrorNumber::PortNotOpen, QStringLiteral("串口 Com1 未打开，无法发送"));
    frmparaset& w = open();
    w.cboGroup()->setCurrentIndex(6);
    w.cmdSave()->click();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("系统错误"));
    EXPECT_EQ(prompter.shown[0].text,
              QStringLiteral("系统错误：8018第7组参数已保存，但没有发送到测试仪（串口 Com1 "
                             "未打开，无法发送），测试仪仍按原来的参数测试。"));
    // The error prompt combines the error number, the group number and the line's own message, and
    // the stored GroupNow still changes to 7.
    EXPECT_EQ(softSet->number(QLatin1String(SoftSetField::GroupNow)), 7);
}

TEST_F(ParameterWindow, AFailedRuleIsShownAndItsFieldSelected) {
    frmparaset& w = openActive();
    QSignalSpy closed(&w, &frmparaset::closed);
    w.txtOver(1)->setText(QStringLiteral("0.5"));
    w.txtExport(3)->setText(QStringLiteral("200"));
    // Row 1's second "0.5" and row 3's first "200" both break rules, and only the earlier failure
    // is shown. Its field gets focus with the text selected and becomes current field 7, and
    // nothing is sent or closed.
    w.cmdSave()->click();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("tester"));
    EXPECT_EQ(prompter.shown[0].text, QStringLiteral("第 1 项 第二参数无效 有效范围为1-600mΩ"));
    EXPECT_EQ(prompter.shown[0].icon, PromptIcon::None);
    EXPECT_EQ(prompter.shown[0].buttons, PromptButtons::Ok);
    EXPECT_TRUE(w.txtOver(1)->hasFocus());
    EXPECT_EQ(w.txtOver(1)->selectedText(), QStringLiteral("0.5"));
    EXPECT_EQ(w.CurrentField(), 7);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(closed.count(), 0);

    w.txtOver(1)->setText(QStringLiteral("500"));
    // With row 1 mended, the next save reports the row 3 fault and focuses that field.
    w.cmdSave()->click();
    ASSERT_EQ(prompter.shown.size(), 2);
    EXPECT_EQ(prompter.shown[1].text, QStringLiteral("第 3 项 第一参数无效 有效范围为 300-5000V"));
    EXPECT_TRUE(w.txtExport(3)->hasFocus());
}

TEST_F(ParameterWindow, TheKeypadWritesIntoTheCurrentField) {
    frmparaset& w = openActive();
    // Key 11 clears the current field and keys 1 to 9 type their digit, so 11 then 5 turns the
    // default "25" into "5"; later, key 10 types a point.
    w.cmdkey(11)->click();
    w.cmdkey(5)->click();
    EXPECT_EQ(text(w.txtExport(1)), QStringLiteral("5"));
    for (int k : {1, 2, 3, 4}) {
        w.cmdkey(k)->click();
    }
    EXPECT_EQ(text(w.txtExport(1)), QStringLiteral("5123"));
    EXPECT_TRUE(w.txtExport(1)->hasFocus());

    // Clicking a field makes it current and gives it one background. Moving focus to a combo
    // switches the background but keeps the field current, so keypad keys still go to it and
    // replace its kept selection: the selected "2" becomes ".".
    QTest::mouseClick(w.txtTime(3), Qt::LeftButton);
    EXPECT_EQ(w.CurrentField(), 21);
    EXPECT_EQ(WidgetStyle::background(w.txtTime(3)), 0xFFC0FFu);
    w.txtTime(3)->setSelection(0, 1);
    w.cboGroup()->setFocus();
    EXPECT_EQ(WidgetStyle::background(w.txtTime(3)), 0xC0FFFFu);
    EXPECT_EQ(w.CurrentField(), 21);
    w.cmdkey(10)->click();
    EXPECT_EQ(text(w.txtTime(3)), QStringLiteral("."));
    w.cmdkey(7)->click();
    EXPECT_EQ(text(w.txtTime(3)), QStringLiteral(".7"));
    EXPECT_EQ(text(w.txtExport(1)), QStringLiteral("5123"));

    // txtOver(2) holds the insulation default "1", so the 9 lands after it, giving "19"; the clear
    // key then empties only this field.
    w.txtOver(2)->setFocus();
    w.txtOver(2)->setSelection(1, 2);
    w.cmdkey(9)->click();
    EXPECT_EQ(text(w.txtOver(2)), QStringLiteral("19"));
    w.cmdkey(11)->click();
    EXPECT_TRUE(text(w.txtOver(2)).isEmpty());
    EXPECT_EQ(text(w.txtTime(3)), QStringLiteral(".7"));
}

TEST_F(ParameterWindow, AHiddenCurrentFieldTakesNoKeys) {
    frmparaset& w = openActive();
    w.txtExt(5)->setFocus();
    EXPECT_EQ(w.CurrentField(), 17);
    // Changing row 5 to Ground hides its third text while that text is current; the keypad then
    // leaves its text alone, and the field loses focus.
    w.cboTerm(5)->setCurrentIndex(1);
    w.cmdkey(3)->click();
    EXPECT_EQ(text(w.txtExt(5)), QStringLiteral("6000"));
    EXPECT_FALSE(w.txtExt(5)->hasFocus());
}

TEST_F(ParameterWindow, TypedKeysAreFilteredByField) {
    frmparaset& w = openActive();
    struct Case {
        QLineEdit* edit;
        const char* typed;
        const char* result;
    };
    // Typed keys are filtered per field. A first text drops letters, point and minus, and the
    // insulation first stops at four digits. A second text also takes a point. The power third
    // stops at two decimals. Times drop the point, and row 2's time stops at three digits.
    const Case cases[] = {
        {w.txtExport(1), "1a.2-34", "1234"}, {w.txtExport(2), "12345", "1234"},
        {w.txtOver(1), "1.5x", "1.5"},       {w.txtExt(5), "12.345", "12.34"},
        {w.txtTime(1), "3.0", "30"},         {w.txtTime(2), "1234", "123"},
    };
    for (const Case& c : cases) {
        c.edit->clear();
        c.edit->setFocus();
        QTest::keyClicks(c.edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(text(c.edit), QString::fromUtf8(c.result)) << c.edit->objectName().toStdString();
    }
    // Deletion keys pass the filter: Backspace removes the last digit and Delete at position 0
    // removes the first.
    QTest::keyClick(w.txtTime(2), Qt::Key_Backspace);
    EXPECT_EQ(text(w.txtTime(2)), QStringLiteral("12"));
    w.txtTime(2)->setCursorPosition(0);
    QTest::keyClick(w.txtTime(2), Qt::Key_Delete);
    EXPECT_EQ(text(w.txtTime(2)), QStringLiteral("2"));
}

TEST_F(ParameterWindow, PastedDroppedAndComposedTextFollowsTheRuleOfTypedKeys) {
    frmparaset& w = openActive();
    struct Case {
        QLineEdit* edit;
        const char* before;
        const char* incoming;
        const char* after;
    };
    // Text brought in whole is kept only if the resulting text obeys the typing rule; otherwise
    // the field keeps what it had. Thus "25abc" and "2.5" are refused in a first text, "45" after
    // "123" is refused, and full-width digits are refused in a time.
    const Case cases[] = {
        {w.txtExport(1), "", "25abc", ""}, {w.txtExport(1), "", "2.5", ""},
        {w.txtExport(1), "", "25", "25"},  {w.txtExport(1), "123", "45", "123"},
        {w.txtOver(1), "", "1,5", ""},     {w.txtOver(1), "", "20.5", "20.5"},
        {w.txtExt(5), "", "6e3", ""},      {w.txtTime(1), "", "１２", ""},
        {w.txtTime(1), "", "120", "120"},
    };
    // Every case runs for each of the three ways, so all three must apply the same check.
    for (Way way : {Way::Pasted, Way::Dropped, Way::Composed}) {
        for (const Case& c : cases) {
            c.edit->setText(QString::fromUtf8(c.before));
            c.edit->setFocus();
            bring(way, c.edit, QString::fromUtf8(c.incoming));
            EXPECT_EQ(text(c.edit).toStdString(), c.after)
                << c.edit->objectName().toStdString() << ": " << c.incoming << " " << nameOf(way);
        }
    }
}

TEST_F(ParameterWindow, AKeypadPointStaysEditableAndTheRuleHoldsAfterAnUndo) {
    frmparaset& w = openActive();
    QLineEdit* time = w.txtTime(3);
    time->setFocus();
    // The keypad can put a point into a time, which typing refuses, and typing after it still
    // works: "2." plus "5x" gives "2.5".
    for (int k : {11, 2, 10}) {
        w.cmdkey(k)->click();
    }
    QTest::keyClicks(time, QStringLiteral("5x"));
    EXPECT_EQ(text(time), QStringLiteral("2.5"));
    QTest::keyClick(time, Qt::Key_Backspace);
    QTest::keyClick(time, Qt::Key_Backspace);
    EXPECT_EQ(text(time), QStringLiteral("2"));

    // Undo brings back a text with the point, and a refused paste afterwards leaves that undone
    // text as it is, so the check still holds after an undo.
    QTest::keyClick(time, Qt::Key_Z, Qt::ControlModifier);
    const QString undone = text(time);
    EXPECT_TRUE(undone.startsWith(QStringLiteral("2."))) << undone.toStdString();
    bring(Way::Pasted, time, QStringLiteral("x"));
    EXPECT_EQ(text(time), undone);
}

TEST_F(ParameterWindow, AStoredTextTheKeysCouldNotTypeIsShownWholeAndStaysGuarded) {
    // The stored time "1.5" has a point that typing would refuse; the window shows it whole,
    // refuses a pasted "x" and still lets Backspace shorten it.
    storeGroup(2, groupOf({{K::Ground, "25", "500", "", "1.5"}}));
    app.GroupNow = 2;
    frmparaset& w = openActive();
    QLineEdit* time = w.txtTime(1);
    EXPECT_EQ(text(time), QStringLiteral("1.5"));
    time->setFocus();
    bring(Way::Pasted, time, QStringLiteral("x"));
    EXPECT_EQ(text(time), QStringLiteral("1.5"));
    QTest::keyClick(time, Qt::Key_Backspace);
    EXPECT_EQ(text(time), QStringLiteral("1."));
}

TEST_F(ParameterWindow, BrokenRowsAreReportedAndTheWindowStaysUsable) {
    QVariantList row = ParameterRow::write(defaultGroup());
    // Slot 2's kind code and slot 4's mode are damaged in the row stored for group 5.
    row[8] = 9;
    row[21] = QStringLiteral("热态");
    paraSet->storeRow(5, row);
    frmparaset& w = open();
    w.cboGroup()->setCurrentIndex(4);
    // Opening group 5 shows one information prompt listing both problems and fills the screen with
    // what could be read. The stored row stays untouched until a save rewrites it with kind 0 and
    // a valid mode and sends it.
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("系统信息"));
    EXPECT_TRUE(prompter.shown[0].text.contains(QStringLiteral("第 2 项的项目代码“9”无效")));
    EXPECT_TRUE(prompter.shown[0].text.contains(QStringLiteral("第 4 项的方式“热态”无效")));
    EXPECT_EQ(w.cboTerm(2)->currentIndex(), 0);
    EXPECT_EQ(w.cboExt(4)->currentText(), QStringLiteral("动态"));
    EXPECT_EQ(paraSet->row(5).value(8).toInt(), 9);

    w.cmdSave()->click();
    EXPECT_EQ(paraSet->row(5).value(8).toInt(), 0);
    EXPECT_EQ(paraSet->row(5).value(21).toString(), QStringLiteral("动态"));
    EXPECT_EQ(sent.size(), 2);
}

TEST_F(ParameterWindow, AGroupBeyondTheTableIsReportedAndNeverStored) {
    // Group 150 lies beyond the 99 listed groups, so opening reports it and selects no combo
    // entry. Saving then shows an error and neither stores GroupNow nor sends anything. Choosing a
    // listed group afterwards loads it normally.
    app.GroupNow = 150;
    frmparaset& w = open();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_TRUE(prompter.shown[0].text.contains(QStringLiteral("没有第 150 组参数")));
    EXPECT_EQ(w.cboGroup()->currentIndex(), -1);
    w.cmdSave()->click();
    ASSERT_EQ(prompter.shown.size(), 2);
    EXPECT_EQ(prompter.shown[1].title, QStringLiteral("系统错误"));
    EXPECT_EQ(softSet->number(QLatin1String(SoftSetField::GroupNow)), 1);
    EXPECT_TRUE(sent.isEmpty());
    w.cboGroup()->setCurrentIndex(2);
    EXPECT_EQ(app.GroupNow, 3);
    EXPECT_EQ(text(w.txtExport(1)), QStringLiteral("25"));
}
