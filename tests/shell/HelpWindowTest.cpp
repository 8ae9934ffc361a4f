/*
 * These tests check the shipped help.rtf and how the program loads and shows it. `sourceHeadings`
 * reads the level one to three headings of help.md, and the first test expects them to appear as
 * bold, non-table blocks of the shipped file in the same order. The HelpFolder fixture writes
 * content into a temporary help.rtf, then checks the notice `HelpDocument::load` returns for a
 * missing file, a non-RTF file, a directory in the file's place, and a truncated file. The
 * remaining tests cover the frmhelp window's layout, the main window's help button opening a
 * single window, and which guide `guidePath` chooses.
 */
#include "richtext/RtfReader.h"
#include "shell/HelpDocument.h"
#include "shell/MainController.h"
#include "shell/frmMain.h"
#include "shell/frmhelp.h"
#include "support/BuiltFiles.h"
#include "support/EventPump.h"
#include "support/RecordingPrompter.h"
#include "support/ShippedAppDir.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The result is an empty array when the file cannot be opened, which later tests catch with an
// isEmpty check or a failed read.
QByteArray shippedHelp() {
    QFile file(BuiltFiles::shipped(QStringLiteral("help.rtf")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The headings of the guide's readable source, which the shipped file is made from.
QStringList sourceHeadings() {
    QFile file(QStringLiteral(TESTER_DATA_DIR "/help.md"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList headings;
    // The pattern takes levels one to three only. "## Setup" yields "Setup", while "#### Setup"
    // does not match because a fourth '#' comes where the space must be.
    static const QRegularExpression heading(QStringLiteral("^#{1,3} (.+)$"));
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = heading.match(line.trimmed());
        if (match.hasMatch()) {
            headings.append(match.captured(1));
        }
    }
    return headings;
}

// This is true only when the block's first cell has runs and every one of them is bold. `value(0)`
// gives an empty list when there are no cells, so such a block returns false.
bool isBoldBlock(const RichDocument::Block& block) {
    for (const RichDocument::Run& run : block.cells.value(0)) {
        if (!run.format.bold) {
            return false;
        }
    }
    return !block.cells.value(0).isEmpty();
}

class HelpFolder : public testing::Test {
protected:
    // The file is truncated first, and the path is returned even if opening failed, with the
    // failure recorded by EXPECT.
    QString write(const QByteArray& content) const {
        const QString path = dir.filePath(QStringLiteral("help.rtf"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }

    QTemporaryDir dir;
};

} // namespace

TEST(ShippedHelp, OpensWholeWithEveryHeadingOfItsSourceInOrder) {
    const RtfReader::Result result = RtfReader::read(shippedHelp());
    ASSERT_EQ(result.outcome, RtfReader::Outcome::Complete);
    const QStringList headings = sourceHeadings();
    ASSERT_GT(headings.size(), 40);
    // `next` advances only on the heading it is waiting for, so the order is enforced. With
    // headings A, B, C and blocks A, C, B, C is skipped while B is awaited, `next` ends at 2, and
    // the message names C.
    qsizetype next = 0;
    for (const RichDocument::Block& block : result.document.blocks) {
        // Table rows are excluded, so a table cell with a heading's text does not count as the
        // heading.
        if (next < headings.size() && !block.tableRow && block.text() == headings.at(next) &&
            isBoldBlock(block)) {
            ++next;
        }
    }
    EXPECT_EQ(next, headings.size()) << "missing: " << headings.value(next).toStdString();
}

TEST(ShippedHelp, CoversEveryWindowAndItsTablesAreRows) {
    const RichDocument document = RtfReader::read(shippedHelp()).document;
    const QString text = document.plainText();
    for (const char* title : {"安全性能综合测试仪", "测试参数设定", "测试信息设定", "本机自检",
                              "FTP设定", "查询结果", "使用说明", "提示信息一览"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(title))) << title;
    }
    EXPECT_TRUE(text.contains(QStringLiteral("第 1 项 第一参数无效 有效范围为 3-30A")));
    // The expected string shows that `plainText` joins a table row's cells with tabs.
    EXPECT_TRUE(text.contains(QStringLiteral("接地\t3-30A\t1-600mΩ\t—\t1-300s")));
    qsizetype rows = 0;
    for (const RichDocument::Block& block : document.blocks) {
        rows += block.tableRow ? 1 : 0;
    }
    EXPECT_GT(rows, 100);
}

TEST_F(HelpFolder, AMissingFileShowsANotice) {
    const RichDocument shown = HelpDocument::load(dir.filePath(QStringLiteral("help.rtf")));
    EXPECT_TRUE(shown.plainText().startsWith(QStringLiteral("找不到说明文件")))
        << shown.plainText().toStdString();
}

TEST_F(HelpFolder, AFileThatIsNoRtfShowsANotice) {
    // These bytes do not start as RTF, so `load` must show a notice rather than a document.
    const RichDocument shown = HelpDocument::load(write("PK\x03\x04 not rich text"));
    EXPECT_TRUE(shown.plainText().contains(QStringLiteral("已损坏")))
        << shown.plainText().toStdString();
}

TEST_F(HelpFolder, AnUnreadableFileShowsANotice) {
    const QString path = dir.filePath(QStringLiteral("help.rtf"));
    // A directory at the file's path exists but cannot be read as a file, which is expected to
    // give the "cannot read" notice rather than the "missing file" one.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("help.rtf")));
    const RichDocument shown = HelpDocument::load(path);
    EXPECT_TRUE(shown.plainText().contains(QStringLiteral("无法读取")))
        << shown.plainText().toStdString();
}

TEST_F(HelpFolder, AFileCutShortShowsWhatItHasAndSaysSo) {
    const QByteArray full = shippedHelp();
    ASSERT_FALSE(full.isEmpty());
    // The first half of the shipped bytes is kept. Text near the start must still show, followed
    // by the appended note about the incomplete file.
    const RichDocument shown = HelpDocument::load(write(full.left(full.size() / 2)));
    EXPECT_TRUE(shown.plainText().contains(QStringLiteral("进行一次测试")));
    EXPECT_TRUE(
        shown.plainText().endsWith(QStringLiteral("（说明文件不完整，以上只是能读出的部分。）")));
}

TEST_F(HelpFolder, TheWindowIsReadOnlyAndItsViewFillsIt) {
    frmhelp help(write(shippedHelp()));
    EXPECT_EQ(help.windowTitle(), QStringLiteral("使用说明"));
    EXPECT_TRUE(help.RTB()->isReadOnly());
    EXPECT_TRUE(help.RTB()->toPlainText().contains(QStringLiteral("本机自检")));
    help.show();
    // Right after showing, both the caret and the vertical scroll must be at the top of the guide.
    EXPECT_EQ(help.RTB()->textCursor().position(), 0);
    EXPECT_EQ(help.RTB()->verticalScrollBar()->value(), 0);
    for (const QSize size : {QSize(300, 200), QSize(1000, 700)}) {
        help.resize(size);
        // A resize may be applied later, so events are pumped until the size takes effect. Then
        // the text view must cover the whole window.
        ASSERT_TRUE(pumpEventsUntil([&help, size] { return help.size() == size; }, 5s));
        EXPECT_EQ(help.RTB()->geometry(), QRect(QPoint(0, 0), size));
    }
    // Each width is checked separately. A horizontal scroll maximum of 0 means the laid-out tables
    // need no horizontal scrolling.
    for (const int width : {700, 997, 1000, 1003}) {
        help.resize(width, 600);
        // The view lays its text out again after the resize; tables then fit without scrolling.
        EXPECT_TRUE(pumpEventsUntil(
            [&help, width] {
                return help.width() == width && help.RTB()->horizontalScrollBar()->maximum() == 0;
            },
            5s))
            << width;
    }
}

TEST(HelpButton, OpensOneHelpWindowFromTheDataFolderAndLeavesTheMainWindowEnabled) {
    ShippedAppDir appDir;
    ASSERT_TRUE(QFile::copy(BuiltFiles::shipped(QStringLiteral("help.rtf")),
                            appDir.file(QStringLiteral("help.rtf"))));
    frmMain window;
    RecordingPrompter prompter;
    MainController controller(appDir.path(), window, prompter);
    // After the first click a window exists and the main window stays enabled. A second click must
    // return the same window.
    window.cmdHelp()->click();
    frmhelp* help = controller.windows().helpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(help->RTB()->toPlainText().contains(QStringLiteral("提示信息一览")));
    EXPECT_TRUE(window.isEnabled());
    window.cmdHelp()->click();
    EXPECT_EQ(controller.windows().helpWindow(), help);
    help->close();
    // After close, the controller's pointer becomes null only once events have been processed.
    EXPECT_TRUE(pumpEventsUntil(
        [&controller] { return controller.windows().helpWindow() == nullptr; }, 5s));
}

// The guide follows the installed program: a copy of a shipped guide in the data folder (the one
// it was seeded with at the first installation) gives way to the guide shipped now; a guide of
// the operator's own stays.
TEST(HelpGuide, TheShippedGuideIsShownUnlessTheOperatorPutTheirOwnInTheDataFolder) {
    QTemporaryDir shipped;
    QTemporaryDir data;
    const QString newGuide = shipped.filePath(QStringLiteral("help.rtf"));
    const QString inData = data.filePath(QStringLiteral("help.rtf"));
    ASSERT_TRUE(QFile::copy(BuiltFiles::shipped(QStringLiteral("help.rtf")), newGuide));
    struct Case {
        const char* name;
        QByteArray inData;
        bool operatorsOwn;
    };
    QFile first(BuiltFiles::shipped(QStringLiteral("help.rtf")));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    QByteArray older = first.readAll();
    // The second case is the shipped bytes with one phrase replaced. `guidePath` still picks the
    // newly shipped guide for it, and only the wholly different third case keeps the data-folder
    // file.
    older.replace(QByteArrayLiteral("本机自检"), QByteArrayLiteral("旧版说明"));
    const Case cases[] = {
        {"none in the data folder", {}, false},
        {"the guide of the first installation", older, false},
        {"the operator's own", QByteArrayLiteral("{\\rtf1\\ansi 本厂的说明\\par}"), true},
    };
    for (const Case& c : cases) {
        // Removing the file first keeps one case's file from carrying into the next. An empty
        // `inData` leaves no file at all.
        QFile::remove(inData);
        if (!c.inData.isEmpty()) {
            QFile file(inData);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.inData);
        }
        EXPECT_EQ(HelpDocument::guidePath(data.path(), shipped.path()),
                  c.operatorsOwn ? inData : newGuide)
            << c.name;
    }
}
