/*
 * Drives the query window frmParaCheck through its buttons and accessors against a small record
 * file, with a RecordingPrompter taking the place of dialogs. File answers are queued before a
 * click, and the prompts shown are inspected after it. The fixture stores three records: P100 with
 * items, then P2 failed and P3 passed. Most tests open that file, query or browse it, and compare
 * the labels of the record display. A parameterised suite checks where each control stands, a
 * StationSource checks the source switch, and printing, statistics and history are checked only as
 * the signals the window emits.
 */
#include "query/frmParaCheck.h"
#include "PythonCsv.h"
#include "RecordFile.h"
#include "common/AppState.h"
#include "common/BgrColour.h"
#include "common/Twips.h"
#include "platform/WidgetStyle.h"
#include "query/RecordFileSource.h"
#include "records/RecordFileStore.h"
#include "settings/Defaults.h"
#include "support/BuiltFiles.h"
#include "support/RecordingPrompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// One control's expected object name, text, rectangle in twips, font size in points, and boldness.
struct ControlCase {
    const char* name;
    const char* text;
    QRect twips;
    double points;
    bool bold;
};

// Lets gtest name a failing parameter by its control name instead of dumping the struct's bytes.
void PrintTo(const ControlCase& c, std::ostream* os) {
    *os << c.name;
}

class QueryWindowTest : public testing::Test {
protected:
    // The window owns its RecordFileSource and is handed the fixture's app state and prompter.
    std::unique_ptr<frmParaCheck> makeWindow() {
        return std::make_unique<frmParaCheck>(
            std::make_unique<RecordFileSource>(Defaults::databasePassword()), app, prompter);
    }

    void SetUp() override {
        // Three records are stored in this order: P100, with barcode BC-1, written as a finished
        // test with items; then P2 failed and P3 passed, both of type A1 and without items.
        file.write(finishedTest(QStringLiteral("BC-1")));
        file.add({{"2", "电水壶", "A1", "P2", "BC-2", "20120316", false},
                  {"3", "电水壶", "A1", "P3", "BC-3", "20120317", true}});
        window = makeWindow();
    }

    void open(const QString& path) {
        // The next file dialog answers with path, so clicking 打开 opens that file without a real
        // dialog.
        prompter.fileAnswers = {path};
        window->cmdOpen()->click();
    }

    // The texts of an item row, lbla to lblh.
    QStringList row(int slot) const {
        QStringList texts;
        // Each slot has eight labels, a to h. For the first record they read kind, the first to
        // third limits, time, output, measured value and verdict.
        for (int label = 0; label < RecordDisplay::kRowLabels; ++label) {
            texts.append(window->rowLabel(RecordDisplay::RowLabel(label), slot)->text());
        }
        return texts;
    }

    // Every label of the record display, as one text.
    QString display() const {
        // The display gives 57 texts: lbl1 1 to 4, lbl 2 to 5, lbl 7, and six rows of eight. An
        // emptied display therefore equals 57 empty fields joined by bars.
        QStringList texts;
        for (int i = 1; i <= 4; ++i) {
            texts.append(window->lbl1(i)->text());
        }
        for (int i = 2; i <= 5; ++i) {
            texts.append(window->lbl(i)->text());
        }
        texts.append(window->lbl(7)->text());
        for (int slot = 0; slot < 6; ++slot) {
            texts += row(slot);
        }
        return texts.join(QLatin1Char('|'));
    }

    bool browsing(bool previous, bool next) const {
        return window->CmdPrevious()->isEnabled() == previous &&
               window->CmdNext()->isEnabled() == next;
    }

    // window is declared last, so it is destroyed before the app state, prompter and file it was
    // built with.
    AppState app;
    RecordingPrompter prompter;
    RecordFile file;
    std::unique_ptr<frmParaCheck> window;
};

class QueryWindowControls : public testing::TestWithParam<ControlCase> {};

} // namespace

TEST_P(QueryWindowControls, StandWhereTheLayoutPutsThem) {
    AppState app;
    RecordingPrompter prompter;
    // An empty password is enough here, because nothing is opened and only the layout is read.
    frmParaCheck window(std::make_unique<RecordFileSource>(QString()), app, prompter);
    const ControlCase& c = GetParam();
    // Controls are found by object name, written as in the cases below, indices included.
    auto* control = window.findChild<QWidget*>(QLatin1String(c.name));
    ASSERT_NE(control, nullptr);
    // Expected rectangles are given in twips and converted by Twips::rect before they are compared
    // with the widget's geometry.
    EXPECT_EQ(control->geometry(),
              Twips::rect(c.twips.x(), c.twips.y(), c.twips.width(), c.twips.height()));
    EXPECT_DOUBLE_EQ(control->font().pointSizeF(), c.points);
    EXPECT_EQ(control->font().bold(), c.bold);
    // Only buttons and labels have their text checked; edit fields and lists are checked for place
    // and font only.
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        EXPECT_EQ(button->text(), QString::fromUtf8(c.text));
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        EXPECT_EQ(label->text(), QString::fromUtf8(c.text));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layout, QueryWindowControls,
    testing::Values(
        ControlCase{"Frame1", "", QRect(0, 0, 9615, 2775), 14.25, true},
        ControlCase{"Label1", "所查看文件的文件名：", QRect(135, 315, 3015, 375), 15.75, false},
        ControlCase{"txtRoad", "", QRect(3015, 240, 4575, 450), 14.25, false},
        ControlCase{"cmdOpen", "打开", QRect(7695, 255, 525, 450), 9, false},
        ControlCase{"Label3", "查询条件：", QRect(135, 795, 1800, 450), 15.75, false},
        ControlCase{"Check1", "产品名称", QRect(135, 1155, 1440, 405), 14.25, false},
        ControlCase{"TXT2", "", QRect(6495, 1155, 2700, 405), 14.25, false},
        ControlCase{"Check4", "条 形 码", QRect(5055, 1635, 1440, 405), 14.25, false},
        ControlCase{"Check5", "测试日期", QRect(120, 2115, 1455, 405), 14.25, false},
        ControlCase{"TXT5", "", QRect(1575, 2115, 1275, 405), 14.25, false},
        ControlCase{"TXT6", "", QRect(2985, 2115, 1275, 405), 14.25, false},
        ControlCase{"Check6", "是否合格", QRect(5055, 2115, 1440, 405), 14.25, false},
        ControlCase{"CboPass", "", QRect(6495, 2115, 1425, 435), 15.75, true},
        ControlCase{"Command2", "查  询", QRect(7680, 3720, 1575, 615), 15.75, true},
        ControlCase{"cmdPrint", "打  印", QRect(7680, 4560, 1575, 615), 15.75, true},
        ControlCase{"cmdPrintCurrent", "打印当前", QRect(7680, 5400, 1575, 615), 15.75, true},
        ControlCase{"cmdCancle", "退出查询", QRect(7680, 6240, 1575, 615), 15, true},
        ControlCase{"lbl6", "", QRect(1920, 3105, 3825, 330), 12, false},
        ControlCase{"lbl7", "", QRect(6480, 3150, 735, 255), 9, false},
        ControlCase{"lbl1(2)", "", QRect(75, 3870, 975, 330), 12, false},
        ControlCase{"lbl4", "", QRect(1215, 3840, 3030, 330), 12, false},
        ControlCase{"lbl5", "", QRect(5640, 3840, 1575, 330), 12, false},
        ControlCase{"lbla(0)", "", QRect(75, 4260, 600, 300), 12, false},
        ControlCase{"lbld(1)", "", QRect(2760, 4635, 600, 300), 10.5, false},
        ControlCase{"lblh(0)", "", QRect(6570, 4260, 675, 300), 10.5, false},
        ControlCase{"lblh(5)", "", QRect(6600, 6135, 675, 300), 10.5, false},
        ControlCase{"CmdPrevious", "上一条", QRect(1080, 6600, 1500, 495), 14.25, true},
        ControlCase{"CmdNext", "下一条", QRect(4560, 6600, 1575, 495), 14.25, true}));

TEST_F(QueryWindowTest, ColoursAndRuledLinesOfTheWindow) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("查询结果"));
    EXPECT_EQ(window->size(), QSize(640, 480));
    // Colours are compared as the integers WidgetStyle::background returns, in the same form the
    // layout writes them.
    EXPECT_EQ(WidgetStyle::background(window.get()), 0xF7D8B4u);
    EXPECT_EQ(WidgetStyle::background(window->findChild<QWidget*>("Frame1")), 0xE2CBD8u);
    const std::pair<QWidget*, std::uint32_t> colours[] = {
        {window->cmdOpen(), 0xFFC0FF},   {window->Command2(), 0xFFC0C0},
        {window->cmdPrint(), 0xFFC0FF},  {window->cmdPrintCurrent(), 0xFFC0FF},
        {window->cmdCancle(), 0xFF8080}, {window->CmdPrevious(), 0xFF8080},
        {window->CmdNext(), 0x8080FF},   {window->TXT(1), 0xC0FFFF},
        {window->CboPass(), 0xC0FFFF},   {window->txtRoad(), 0xC0FFFF},
    };
    for (const auto& [control, colour] : colours) {
        EXPECT_EQ(WidgetStyle::background(control), colour) << control->objectName().toStdString();
    }
    EXPECT_EQ(window->TXT(3)->palette().color(QPalette::Text), BgrColour::toColor(0xFF0000));
    EXPECT_EQ(window->lbl(6)->palette().color(QPalette::WindowText), BgrColour::toColor(0xFF0000));
    EXPECT_EQ(window->lbl(7)->palette().color(QPalette::WindowText), BgrColour::toColor(0x0000FF));

    // A point on each line, away from every label.
    const QImage shot = window->grab().toImage();
    // Each point is given in twips and converted to pixels. The expected colours go through
    // BgrColour::toColor, like the palette checks above.
    const std::tuple<int, int, std::uint32_t> onLines[] = {
        {8000, 3075, 0xC00000}, {7350, 7000, 0xC00000}, {1000, 3450, 0x800000},
        {3000, 3825, 0x800000}, {3000, 4200, 0x800000}, {4300, 4575, 0x008000},
        {4300, 6075, 0x008000}, {3000, 6450, 0xC00000}, {1140, 3700, 0x800000},
        {5520, 3700, 0x800000}, {4320, 5100, 0x800000},
    };
    for (const auto& [x, y, colour] : onLines) {
        EXPECT_EQ(shot.pixelColor(Twips::toPixels(x), Twips::toPixels(y)),
                  BgrColour::toColor(colour))
            << x << "," << y;
    }
}

TEST_F(QueryWindowTest, LoadsWithEveryFieldClosedAndTellsTheMainWindowItIsOpen) {
    // Building the window alone sets the flag, and 退出查询 clears it again.
    EXPECT_TRUE(app.QueryWindowOpen);
    // Index 0 is 不合格 and index 1 is 合  格, matching QueryForm's passEntry, where 0 finds failed
    // tests.
    ASSERT_EQ(window->CboPass()->count(), 2);
    EXPECT_EQ(window->CboPass()->itemText(0), QStringLiteral("不合格"));
    EXPECT_EQ(window->CboPass()->itemText(1), QStringLiteral("合  格"));
    for (int i = 1; i <= 6; ++i) {
        EXPECT_FALSE(window->TXT(i)->isEnabled()) << i;
        EXPECT_FALSE(window->Check(i)->isChecked()) << i;
    }
    EXPECT_FALSE(window->CboPass()->isEnabled());
    for (QPushButton* off : {window->CmdNext(), window->CmdPrevious(), window->Command2(),
                             window->cmdPrint(), window->cmdPrintCurrent()}) {
        EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();
    }
    window->cmdCancle()->click();
    EXPECT_FALSE(app.QueryWindowOpen);
}

TEST_F(QueryWindowTest, TickingABoxOpensItsFieldsAndClearingItEmptiesThem) {
    // The window is shown so that focus can move and focusWidget has a meaning.
    window->show();
    for (int i = 1; i <= 5; ++i) {
        window->Check(i)->click();
        EXPECT_TRUE(window->TXT(i)->isEnabled()) << i;
        EXPECT_EQ(window->focusWidget(), window->TXT(i)) << i;
        window->TXT(i)->setText(QStringLiteral("typed"));
    }
    // Box 5 covers both date fields: TXT(5) and TXT(6) open together, and Check(6) belongs to the
    // verdict list.
    EXPECT_TRUE(window->TXT(6)->isEnabled()) << "the last date opens with the first";
    window->TXT(6)->setText(QStringLiteral("20240101"));
    // Ticking the verdict box opens the list at its first entry, 不合格.
    window->Check(6)->click();
    EXPECT_TRUE(window->CboPass()->isEnabled());
    EXPECT_EQ(window->CboPass()->currentText(), QStringLiteral("不合格"));

    // A second click on each box clears it, which disables and empties its fields, including both
    // dates and the list's current choice.
    for (int i = 1; i <= 6; ++i) {
        window->Check(i)->click();
    }
    for (int i = 1; i <= 6; ++i) {
        EXPECT_FALSE(window->TXT(i)->isEnabled()) << i;
        EXPECT_TRUE(window->TXT(i)->text().isEmpty()) << i;
    }
    for (int i : {5, 6}) {
        // An empty date field's hint ends in eight digits after any non-digit text, which is the
        // form dates are stored in.
        EXPECT_TRUE(window->TXT(i)->placeholderText().contains(
            QRegularExpression(QStringLiteral("^\\D*\\d{8}$"))))
            << "an empty date box shows the eight-digit form";
    }
    EXPECT_FALSE(window->CboPass()->isEnabled());
    EXPECT_TRUE(window->CboPass()->currentText().isEmpty());
}

TEST_F(QueryWindowTest, OpeningAFileShowsItsCountAndFirstRecord) {
    // A cancelled dialog: the prompter answers with no path.
    prompter.fileAnswers = {std::nullopt};
    window->cmdOpen()->click();
    ASSERT_EQ(prompter.fileDialogs.size(), 1);
    EXPECT_EQ(prompter.fileDialogs[0].title, QStringLiteral("请选择所要查看的文件"));
    EXPECT_EQ(prompter.fileDialogs[0].filter, QStringLiteral("数据表 (*.mdb)|*.mdb"));
    EXPECT_EQ(prompter.fileDialogs[0].folder, QDir::homePath() + QStringLiteral("/测试纪录"));
    EXPECT_TRUE(window->txtRoad()->text().isEmpty()) << "a cancelled dialog changes nothing";
    EXPECT_FALSE(window->Command2()->isEnabled());

    open(file.path());
    // A successful open shows no prompts, and the text of any unexpected prompt goes into the
    // failure message.
    EXPECT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();
    EXPECT_EQ(window->txtRoad()->text(), file.path());
    EXPECT_EQ(window->lbl(6)->text(), QStringLiteral("您打开的文件中共 3条 测试记录"));
    EXPECT_TRUE(browsing(false, true));
    EXPECT_TRUE(window->Command2()->isEnabled());
    EXPECT_TRUE(window->cmdPrint()->isEnabled());
    EXPECT_EQ(window->lbl1(1)->text(), QStringLiteral("产品名称"));
    EXPECT_EQ(window->lbl1(4)->text(), QStringLiteral("测试日期"));
    EXPECT_EQ(window->lbl(7)->text(), QStringLiteral("第1条"));
    EXPECT_EQ(window->lbl(2)->text(), QStringLiteral("电饭煲"));
    EXPECT_EQ(window->lbl(3)->text(), QStringLiteral("CFXB40"));
    EXPECT_EQ(window->lbl(4)->text(), QStringLiteral("P100"));
    // The date is stored as 20120305 and shown with dashes.
    EXPECT_EQ(window->lbl(5)->text(), QStringLiteral("2012-03-05"));
    // Ground bond, kind 1, leaves the third limit blank even though 9 is stored, while withstand,
    // kind 3, shows it. Slot 1, of kind 0, shows nothing even though its texts are asterisks.
    EXPECT_EQ(row(0), QStringList({"接地", "100mΩ", "25A", "", "3s", "25A", "85mΩ", "合格"}));
    EXPECT_EQ(row(1), QStringList(8, QString()));
    EXPECT_EQ(row(2),
              QStringList({"耐压", "1500V", "10mA", "0.5mA", "3s", "1500V", "18.00mA", "不合格"}));

    window->CmdNext()->click();
    EXPECT_EQ(window->lbl(7)->text(), QStringLiteral("第2条"));
    EXPECT_EQ(window->lbl(4)->text(), QStringLiteral("P2"));
    // P2 was stored through add, so none of its item rows show anything.
    EXPECT_EQ(row(0), QStringList(8, QString())) << "the stored record has no items";
    // At the middle record both steps are on; at the last record, next is off.
    EXPECT_TRUE(browsing(true, true));
    window->CmdNext()->click();
    EXPECT_TRUE(browsing(true, false));
    window->CmdPrevious()->click();
    window->CmdPrevious()->click();
    EXPECT_EQ(window->lbl(7)->text(), QStringLiteral("第1条"));
    EXPECT_TRUE(browsing(false, true));
}

// Beside the record's position: whether the record shown still matches its seal.
TEST_F(QueryWindowTest, TheShownRecordSaysWhetherItsSealHolds) {
    open(file.path());
    // The plain fixture file has no seals.
    EXPECT_EQ(window->lblSeal()->text(), QStringLiteral("无校验")) << "written without a seal";

    QTemporaryDir keys;
    // Two sealed records are written by a RecordFileStore. Leaving the block ends the store before
    // sqlite3 edits the file.
    const QString sealed = file.sibling(QStringLiteral("sealed.mdb"));
    {
        RecordFileStore store(keys.filePath(QStringLiteral("station.key")));
        ASSERT_TRUE(store.open(sealed, BuiltFiles::shipped(QStringLiteral("record.mdb"))));
        store.WriteRecord(finishedTest(QStringLiteral("S1")));
        store.WriteRecord(finishedTest(QStringLiteral("S2")));
    }
    QProcess shell;
    // Changes the second row outside the store, so its seal no longer matches.
    shell.start(QStringLiteral("sqlite3"),
                {sealed, QStringLiteral("UPDATE record SET allpass = 1 WHERE rowid = 2")});
    ASSERT_TRUE(shell.waitForFinished(30000));
    ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    open(sealed);
    // Each seal state has its own text and its own text colour.
    EXPECT_EQ(window->lblSeal()->text(), QStringLiteral("已验证"));
    EXPECT_EQ(window->lblSeal()->palette().color(QPalette::WindowText),
              BgrColour::toColor(0x008000));
    window->CmdNext()->click();
    EXPECT_EQ(window->lblSeal()->text(), QStringLiteral("被修改"));
    EXPECT_EQ(window->lblSeal()->palette().color(QPalette::WindowText),
              BgrColour::toColor(0x0000FF));
}

TEST_F(QueryWindowTest, AFileWithOneRecordOrNoneLeavesNothingToStepTo) {
    // A second RecordFile with a single record, which the window then switches to.
    RecordFile one;
    one.add({{"1", "甲", "T", "1", "B", "20240101", true}});
    open(one.path());
    EXPECT_EQ(window->lbl(6)->text(), QStringLiteral("您打开的文件中共 1条 测试记录"));
    EXPECT_TRUE(browsing(false, false));
    EXPECT_EQ(window->lbl(7)->text(), QStringLiteral("第1条"));

    RecordFile none;
    // none is the template copy with no records. Opening it raises no prompt, every display field
    // is empty, and a query can still be started.
    open(none.path());
    EXPECT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();
    EXPECT_EQ(window->lbl(6)->text(), QStringLiteral("您打开的文件中共 0条 测试记录"));
    EXPECT_TRUE(browsing(false, false));
    EXPECT_EQ(display(), QStringList(4 + 4 + 1 + 48, QString()).join('|'));
    EXPECT_TRUE(window->Command2()->isEnabled());
}

TEST_F(QueryWindowTest, AQueryShowsWhatItFoundOrEmptiesTheDisplay) {
    open(file.path());
    // Type A1 matches P2 and P3, and the first record found is shown.
    window->Check(2)->click();
    window->TXT(2)->setText(QStringLiteral("A1"));
    window->Command2()->click();
    EXPECT_EQ(window->lbl(6)->text(), QStringLiteral("符合条件的测试记录共 2条"));
    EXPECT_EQ(window->lbl(4)->text(), QStringLiteral("P2"));
    EXPECT_EQ(window->lbl(7)->text(), QStringLiteral("第1条"));
    EXPECT_TRUE(browsing(false, true));
    window->CmdNext()->click();
    EXPECT_EQ(window->lbl(4)->text(), QStringLiteral("P3"));

    // Of the two A1 records, P2 failed and P3 passed: each verdict finds its own.
    window->Check(6)->click();
    // The verdict box was just ticked, so its list stands at 不合格, and the query adds that
    // condition to type A1.
    window->Command2()->click();
    EXPECT_EQ(window->lbl(6)->text(), QStringLiteral("符合条件的测试记录共 1条"));
    EXPECT_EQ(window->lbl(4)->text(), QStringLiteral("P2")) << "不合格";
    EXPECT_TRUE(browsing(false, false));
    // Index 1 is 合  格.
    window->CboPass()->setCurrentIndex(1);
    window->Command2()->click();
    EXPECT_EQ(window->lbl(6)->text(), QStringLiteral("符合条件的测试记录共 1条"));
    EXPECT_EQ(window->lbl(4)->text(), QStringLiteral("P3")) << "合  格";

    // Box 2 is still ticked, so the query runs with the new text and finds nothing.
    window->TXT(2)->setText(QStringLiteral("no such type"));
    window->Command2()->click();
    EXPECT_EQ(window->lbl(6)->text(), QStringLiteral("没有符合条件的测试记录！"));
    // Finding no match empties every display field and turns browsing off, but leaves the query
    // and print buttons on.
    EXPECT_EQ(display(), QStringList(4 + 4 + 1 + 48, QString()).join('|'));
    EXPECT_TRUE(browsing(false, false));
    EXPECT_TRUE(window->Command2()->isEnabled()) << "a query leaves 查询 and 打印 as they were";
    EXPECT_TRUE(window->cmdPrint()->isEnabled());
    EXPECT_TRUE(prompter.shown.isEmpty());
}

TEST_F(QueryWindowTest, AQueryWithoutConditionOrFileIsRefusedAndChangesNothing) {
    window->Check(4)->click();
    window->TXT(4)->setText(QStringLiteral("BC-1"));
    // paracheck is called directly, because 查询 is still off with no file open; it refuses with an
    // information prompt.
    window->paracheck();
    ASSERT_EQ(prompter.shown.size(), 1) << "no file open";
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("系统信息"));
    EXPECT_EQ(prompter.shown[0].text, QStringLiteral("查询条件有误，请重新输入！"));
    EXPECT_EQ(prompter.shown[0].icon, PromptIcon::Information);

    open(file.path());
    // Moves to record 2, so that an unchanged display can be told apart from a reloaded one.
    window->CmdNext()->click();
    const QString shown = display();
    // Unticks the only ticked box, leaving no condition at all.
    window->Check(4)->click();
    window->Command2()->click();
    ASSERT_EQ(prompter.shown.size(), 2) << "no condition";
    EXPECT_EQ(prompter.shown[1].text, QStringLiteral("查询条件有误，请重新输入！"));
    // A refused query keeps the record shown, the count line and the browsing state as they were.
    EXPECT_EQ(display(), shown);
    EXPECT_EQ(window->lbl(6)->text(), QStringLiteral("您打开的文件中共 3条 测试记录"));
    EXPECT_TRUE(browsing(true, true));
}

// The display keeps the records it showed and browses them; the new path stays chosen, so a
// query on it is refused.
TEST_F(QueryWindowTest, AFileThatCannotBeOpenedIsReportedAndTheWindowStaysUsable) {
    open(file.path());
    window->CmdNext()->click();
    const QString shown = display();
    const QString notADatabase = file.sibling(QStringLiteral("text.mdb"));
    QFile text(notADatabase);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // These bytes are not a database, so opening the file fails.
    text.write("not a database");
    text.close();

    open(notADatabase);
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("系统错误"));
    // The error prompt offers only an OK button and begins with the number the test expects.
    EXPECT_TRUE(prompter.shown[0].text.startsWith(QStringLiteral("系统错误：3049")))
        << prompter.shown[0].text.toStdString();
    EXPECT_EQ(prompter.shown[0].buttons, PromptButtons::Ok);
    // The failed path stays in the path box, while the display, count line and browsing keep the
    // earlier file's records.
    EXPECT_EQ(window->txtRoad()->text(), notADatabase);
    EXPECT_EQ(display(), shown);
    EXPECT_EQ(window->lbl(6)->text(), QStringLiteral("您打开的文件中共 3条 测试记录"));
    EXPECT_TRUE(browsing(true, true));

    // Browsing through the earlier results still reaches P3.
    window->CmdNext()->click();
    EXPECT_EQ(window->lbl(4)->text(), QStringLiteral("P3"));
    window->Check(1)->click();
    // A query now goes to the chosen but unopened path, so it is refused with the condition prompt
    // and P3 stays shown.
    window->Command2()->click();
    ASSERT_EQ(prompter.shown.size(), 2);
    EXPECT_EQ(prompter.shown[1].text, QStringLiteral("查询条件有误，请重新输入！"));
    EXPECT_EQ(window->lbl(4)->text(), QStringLiteral("P3"));

    // Reopening the good file raises no prompt and starts again at the first record.
    open(file.path());
    EXPECT_EQ(prompter.shown.size(), 2);
    EXPECT_EQ(window->lbl(7)->text(), QStringLiteral("第1条"));
}

TEST_F(QueryWindowTest, AScannedBarcodeBecomesTheOnlyCondition) {
    open(file.path());
    // Other boxes are ticked first, to show that the scan clears them.
    window->Check(1)->click();
    window->TXT(1)->setText(QStringLiteral("电"));
    window->Check(5)->click();
    window->TXT(5)->setText(QStringLiteral("20120301"));
    window->Check(6)->click();

    // The scan ticks box 4 with the code and clears every other box, field and the verdict choice,
    // then runs the query at once.
    window->takeBarcode(QStringLiteral("BC-3"));
    EXPECT_TRUE(window->Check(4)->isChecked());
    EXPECT_EQ(window->TXT(4)->text(), QStringLiteral("BC-3"));
    for (int i : {1, 2, 3, 5, 6}) {
        EXPECT_FALSE(window->Check(i)->isChecked()) << i;
        EXPECT_TRUE(window->TXT(i)->text().isEmpty()) << i;
    }
    EXPECT_TRUE(window->CboPass()->currentText().isEmpty());
    EXPECT_EQ(window->lbl(6)->text(), QStringLiteral("符合条件的测试记录共 1条"));
    EXPECT_EQ(window->lbl(4)->text(), QStringLiteral("P3"));
}

TEST_F(QueryWindowTest, CsvExportWritesTheRecordsFoundAndAFailedOneLeavesNoFile) {
    // Export and history stay off until a file is open.
    EXPECT_FALSE(window->cmdExportCsv()->isEnabled());
    EXPECT_FALSE(window->cmdHistory()->isEnabled());
    open(file.path());
    EXPECT_TRUE(window->cmdHistory()->isEnabled());
    window->Check(2)->click();
    window->TXT(2)->setText(QStringLiteral("A1"));
    window->Command2()->click();
    // Changed after the query: the export follows what was found, not the form.
    window->TXT(2)->setText(QStringLiteral("no such type"));

    // The file dialog answers with a path in the test folder.
    const QString csv = file.sibling(QStringLiteral("found.csv"));
    prompter.fileAnswers = {csv};
    window->cmdExportCsv()->click();
    ASSERT_EQ(prompter.shown.size(), 1) << prompter.texts().join('\n').toStdString();
    EXPECT_EQ(prompter.shown[0].icon, PromptIcon::Information);
    EXPECT_EQ(prompter.shown[0].text,
              QStringLiteral("已导出到 %1\n共 2 条测试记录，第一行为字段名。").arg(csv));
    QFile read(csv);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    // A trailing newline leaves an empty last part after splitting, so a header and two records
    // give four parts.
    const QList<QByteArray> lines = read.readAll().split('\n');
    ASSERT_EQ(lines.size(), 4) << "header, two records and the end";
    // The header begins with the UTF-8 byte order mark, followed by the column names, starting
    // with mainid.
    EXPECT_TRUE(lines[0].startsWith("\xEF\xBB\xBF"
                                    "mainid,corporation,"));
    // Each data row starts with its record's key: 2 and 3 for the A1 records.
    EXPECT_TRUE(lines[1].startsWith("2,"));
    EXPECT_TRUE(lines[2].startsWith("3,"));

    // The path lies in a folder that does not exist, so the export fails with an error prompt and
    // leaves no file behind.
    const QString nowhere = file.sibling(QStringLiteral("missing/found.csv"));
    prompter.shown.clear();
    prompter.fileAnswers = {nowhere};
    window->cmdExportCsv()->click();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("系统错误"));
    EXPECT_FALSE(QFile::exists(nowhere));
}

// An item the tester never reached reads "未测", as on the report and in the workbook; a failed
// one "不合格".
TEST_F(QueryWindowTest, AnItemStoredAsNotTestedReadsNotTested) {
    RecordFile stopped;
    TestRecord test = finishedTest(QStringLiteral("BC-9"));
    // Slot 4 copies withstand slot 2, then loses its output and measured values and is marked
    // failed. With no measurement its verdict reads 未测, while slot 2, measured and failed, still
    // reads 不合格.
    TestRecord::Item& untested = test.items[4];
    untested = test.items[2];
    untested.output.clear();
    untested.measured.clear();
    untested.passed = false;
    stopped.write(test);
    open(stopped.path());
    EXPECT_EQ(row(2).last(), QStringLiteral("不合格"));
    EXPECT_EQ(row(4), QStringList({"耐压", "1500V", "10mA", "0.5mA", "3s", "", "", "未测"}));
}

namespace {

// The central database as the window sees it: the places it was opened at, and no records.
class StationSource final : public RecordSource {
public:
    // opened_ refers to the test's own list, which must outlive the source.
    explicit StationSource(QStringList& opened) : opened_(opened) {}

    void open(const QString& location) override {
        // Each open records the location it was given, so the test sees what the window passed.
        opened_.append(location);
        open_ = true;
    }
    bool isOpen() const override { return open_; }
    std::unique_ptr<FoundRecords> find(const QueryConditions&) override {
        // Every find returns an empty result: count is 0, and read gives an empty record.
        return std::make_unique<NoRecords>();
    }

private:
    class NoRecords final : public FoundRecords {
    public:
        qint64 count() const override { return 0; }
        TestRecord read(qint64) override { return {}; }
    };

    QStringList& opened_;
    bool open_ = false;
};

} // namespace

TEST_F(QueryWindowTest, TheStationBoxNeverReceivesTheFilePath) {
    QStringList stations;
    // The station source becomes entry 1 of cboSource, after the file source at entry 0.
    window->addCentralSource(std::make_unique<StationSource>(stations));
    open(file.path());
    EXPECT_EQ(window->txtRoad()->text(), file.path());
    window->cboSource()->setCurrentIndex(1);
    // Switching to the station clears the path box, and neither the query nor 打开 puts the file
    // path back into it.
    EXPECT_TRUE(window->txtRoad()->text().isEmpty());
    window->Check(2)->click();
    window->TXT(2)->setText(QStringLiteral("A1"));
    window->Command2()->click();
    EXPECT_TRUE(window->txtRoad()->text().isEmpty());
    window->cmdOpen()->click();
    // On the station, 打开 opens with an empty location. A list holding one empty text shows that
    // the station was opened once and never given the file path.
    EXPECT_EQ(stations, QStringList({QString()}));

    // Back on the file source, a query brings the file's path back into the box.
    window->cboSource()->setCurrentIndex(0);
    window->Command2()->click();
    EXPECT_EQ(window->txtRoad()->text(), file.path()) << "the file's path comes back with it";
}

// The export writes the records the count line states: not those stored since, and not those
// of a file that failed to open since.
TEST_F(QueryWindowTest, CsvExportWritesExactlyTheRecordsTheCountLineStates) {
    const QString csv = file.sibling(QStringLiteral("found.csv"));
    // Queues the export path and a Yes for the replace question, exports, and clears the prompts.
    // It then returns the first column of each data row of the written file.
    const auto exported = [&] {
        prompter.fileAnswers = {csv};
        prompter.answers = {PromptAnswer::Yes};
        window->cmdExportCsv()->click();
        prompter.shown.clear();
        return PythonCsv::read(csv).firstColumn();
    };
    open(file.path());
    // This record is stored after the file was opened, so the count line still says 3 and the
    // export must leave it out.
    file.add({{"4", "电水壶", "A1", "P4", "BC-4", "20120318", true}});
    EXPECT_EQ(window->lbl(6)->text(), QStringLiteral("您打开的文件中共 3条 测试记录"));
    // Three rows: the fixture's first key, then 2 and 3.
    const QStringList all = exported();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all.mid(1), QStringList({"2", "3"}));

    window->Check(2)->click();
    window->TXT(2)->setText(QStringLiteral("A1"));
    // A new query reads the file again, so it also finds the later record 4.
    window->Command2()->click();
    EXPECT_EQ(window->lbl(6)->text(), QStringLiteral("符合条件的测试记录共 3条"));
    const QString notARecordFile = file.sibling(QStringLiteral("notes.mdb"));
    QFile notes(notARecordFile);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a database");
    notes.close();
    // The failed open leaves the count line, and so the export, on the three A1 records.
    open(notARecordFile);
    EXPECT_EQ(window->txtRoad()->text(), notARecordFile);
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("系统错误"));
    EXPECT_EQ(window->lbl(6)->text(), QStringLiteral("符合条件的测试记录共 3条"));
    EXPECT_EQ(exported(), QStringList({"2", "3", "4"}));
}

TEST_F(QueryWindowTest, CsvExportReplacesAnExistingFileOnlyWhenTheOperatorSaysSo) {
    open(file.path());
    const QString csv = file.sibling(QStringLiteral("kept.csv"));
    QFile existing(csv);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    // A file with a single line of its own, which reads back as no data rows.
    existing.write("mine\r\n");
    existing.close();
    struct Case {
        PromptAnswer answer;
        bool replaced;
    };
    // Answering No keeps the file and shows only the question; answering Yes replaces it and adds
    // the export's notice.
    for (const Case& c : {Case{PromptAnswer::No, false}, Case{PromptAnswer::Yes, true}}) {
        prompter.shown.clear();
        prompter.fileAnswers = {csv};
        prompter.answers = {c.answer};
        window->cmdExportCsv()->click();
        ASSERT_EQ(prompter.shown.size(), c.replaced ? 2 : 1)
            << "the question, and the export's notice";
        EXPECT_EQ(prompter.shown[0].text, QStringLiteral("文件“kept.csv”已存在，要替换它吗？"));
        EXPECT_EQ(prompter.shown[0].icon, PromptIcon::Question);
        EXPECT_EQ(prompter.shown[0].buttons, PromptButtons::YesNo);
        // Once replaced, the file holds the three records of the opened file; when kept, it still
        // has no data rows.
        EXPECT_EQ(PythonCsv::read(csv).firstColumn().size(), c.replaced ? 3 : 0) << c.replaced;
    }
}

TEST_F(QueryWindowTest, StatisticsAndHistoryAreAskedForWithTheFileAndTheShownRecord) {
    QStringList asked;
    QObject::connect(window.get(), &frmParaCheck::statisticsRequested,
                     [&](const QString& path) { asked << QStringLiteral("statistics ") + path; });
    QObject::connect(window.get(), &frmParaCheck::historyRequested,
                     [&](const QString& barcode, const QString& productNo, const QString& path) {
                         asked << QStringLiteral("history %1 %2 %3").arg(barcode, productNo, path);
                     });
    // Before any file is open, statistics is asked for with an empty path.
    window->cmdStatistics()->click();
    open(file.path());
    window->cmdStatistics()->click();
    // History goes out with the shown record's barcode and product number, here BC-1 and P100 of
    // the first record.
    window->cmdHistory()->click();
    EXPECT_EQ(asked, (QStringList{QStringLiteral("statistics "),
                                  QStringLiteral("statistics ") + file.path(),
                                  QStringLiteral("history BC-1 P100 ") + file.path()}));
}

// The window only announces what is to be printed; the records are read by position, and the
// browser stays on the record it shows however far the printing read.
TEST_F(QueryWindowTest, ThePrintButtonsAnnounceTheRecordShownAndEveryRecordFound) {
    std::vector<QString> current;
    QStringList readByPrinting;
    QObject::connect(window.get(), &frmParaCheck::printCurrentRequested,
                     [&](const std::optional<TestRecord>& record) {
                         current.push_back(record ? record->productNo : QStringLiteral("none"));
                     });
    QObject::connect(window.get(), &frmParaCheck::printAllRequested,
                     [&](const std::shared_ptr<FoundRecords>& found) {
                         readByPrinting.append(found ? QString::number(found->count())
                                                     : QStringLiteral("none"));
                         for (qint64 i = 0; found && i < found->count(); ++i) {
                             readByPrinting.append(found->read(i).productNo);
                         }
                     });

    // Before a record is shown there is nothing to print, and the button says so by being off.
    EXPECT_FALSE(window->cmdPrintCurrent()->isEnabled());
    // Clicking the disabled button emits nothing, so current ends up holding P2 alone.
    window->cmdPrintCurrent()->click();
    open(file.path());
    EXPECT_TRUE(window->cmdPrintCurrent()->isEnabled());
    // Moves to record 2, P2, which printCurrentRequested then carries.
    window->CmdNext()->click();
    window->cmdPrintCurrent()->click();
    EXPECT_EQ(current, (std::vector<QString>{"P2"}));
    EXPECT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();

    // The handler reads the count, 3, and then every record by position from the shared result.
    window->cmdPrint()->click();
    EXPECT_EQ(readByPrinting, QStringList({"3", "P100", "P2", "P3"}));
    // Reading by position while printing leaves the browser on record 2, and stepping still
    // reaches P3 and then back to P100.
    EXPECT_EQ(window->lbl(7)->text(), QStringLiteral("第2条"));
    EXPECT_EQ(window->lbl(4)->text(), QStringLiteral("P2"));
    EXPECT_TRUE(browsing(true, true));
    window->CmdNext()->click();
    EXPECT_EQ(window->lbl(7)->text(), QStringLiteral("第3条"));
    EXPECT_EQ(window->lbl(4)->text(), QStringLiteral("P3"));
    window->CmdPrevious()->click();
    window->CmdPrevious()->click();
    EXPECT_EQ(window->lbl(4)->text(), QStringLiteral("P100"));
}
