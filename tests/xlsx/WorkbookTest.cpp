/*
 * Tests Workbook's appending of rows to the first sheet of an xlsx copied from a shipped template:
 * row numbering, keeping every byte in front of the row data, reading back, locking, symbolic
 * links and undoing an append cut short through its undo record. Results are read both with
 * SheetReader and with SpreadsheetClient, whose saves also stand for a person editing the file
 * between appends. The helpers give cells, raw bytes and the cut point taken from the ZIP
 * directory and the sheet entry's append state. saveJournal pretends a crash by writing the undo
 * record for the file as it now stands.
 */
#include "SheetReader.h"
#include "SpreadsheetClient.h"

#include "common/AppError.h"
#include "support/BuiltFiles.h"
#include "xlsx/AppendJournal.h"
#include "xlsx/AppendState.h"
#include "xlsx/Deflate.h"
#include "xlsx/FileLock.h"
#include "xlsx/RawFile.h"
#include "xlsx/Workbook.h"
#include "xlsx/ZipDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <set>
#include <sys/resource.h>
#include <thread>

namespace {

// Keeps the order and every entry, so an empty "" still takes a column position that the append
// then leaves empty.
std::vector<QString> cellsOf(std::initializer_list<const char*> texts) {
    std::vector<QString> cells;
    for (const char* text : texts) {
        cells.push_back(QString::fromUtf8(text));
    }
    return cells;
}

// The whole file as bytes, for byte-for-byte comparison before and after an append.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Truncate matters when a shorter content replaces a longer one, as with the torn half of a later
// file written over a full one.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

const char* const kSheet = "xl/worksheets/sheet1.xml";

// Where the sheet's row data ends, in the sheet's compressed data and in the file: where the next
// append will cut the workbook.
struct Cut {
    qint64 inSheet = 0;
    qint64 inFile = 0;
};

// Looks up the sheet's entry in the ZIP directory, takes headCompressed from the append state in
// its extra field, and adds the offset where the entry's data starts; with data at 3000 and a head
// of 500, inFile is 3500.
Cut cutOf(const QString& path) {
    const RawFile file(path, RawFile::Mode::Read);
    const ZipDirectory directory = ZipDirectory::read(file);
    const ZipEntry& sheet = directory.entries.at(static_cast<size_t>(directory.find(kSheet)));
    const qint64 head = AppendState::find(sheet.extra)->headCompressed;
    return {head, ZipDirectory::dataOffset(file, sheet) + head};
}

// The undo record an append makes, saved for the workbook as it is now: the program died right
// after saving it.
void saveJournal(const QString& path, quint32 headCrc = 0) {
    // headCrc defaults to 0; one test passes the CRC of the sheet XML up to its row data end
    // instead.
    AppendJournal(path).save(RawFile(path, RawFile::Mode::Read), cutOf(path).inFile, headCrc);
}

// A disk that fills up: no file of this process grows beyond `bytes` while this lives.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored first, so a write past the limit fails with an error the code can report
    // instead of killing the test process; only the soft limit changes.
    explicit FileSizeLimit(rlim_t bytes) : oldHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &old_);
        const rlimit limited{bytes, old_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Lifts the limit before the old handler comes back, so no signal can arrive under a handler
    // that would end the process.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int);
};

// The rows as SpreadsheetClient::rows prints them: every row up to the last, 32 cells each.
QStringList linesOf(const SheetRows::Rows& rows) {
    QStringList lines;
    // With no rows at all there are no lines; otherwise every row from 1 to the highest key gets a
    // line, even ones with no cells.
    const int last = rows.isEmpty() ? 0 : rows.lastKey();
    for (int row = 1; row <= last; ++row) {
        QStringList cells;
        for (int column = 0; column < 32; ++column) {
            // Columns 0 to 25 are A to Z, and 26 to 31 get an "A" in front; column 27 gives "AB".
            const QString name =
                (column < 26 ? QString() : QStringLiteral("A")) + QChar(u'A' + column % 26);
            // A missing row or cell prints "-", as the client prints None.
            cells << rows.value(row).value(name, QStringLiteral("-"));
        }
        lines << cells.join(QLatin1Char('|'));
    }
    return lines;
}

// A fresh folder with the shipped template beside where the workbook will be.
class WorkbookTest : public testing::Test {
protected:
    QString templatePath() const { return BuiltFiles::shipped(QStringLiteral("record.xlsx")); }
    QString workbook() const { return dir.filePath(QStringLiteral("record.xlsx")); }
    // Returns the row number the append wrote to.
    quint32 append(std::initializer_list<const char*> texts) {
        return Workbook::appendRow(workbook(), templatePath(), cellsOf(texts));
    }
    QString journal() const { return AppendJournal(workbook()).path(); }

    // A new temporary folder for each test, removed with it, so no test sees another's workbook,
    // lock or undo record.
    QTemporaryDir dir;
};

} // namespace

TEST(WorkbookPath, ReplacesTheExtensionOfTheFileNameOrAddsOne) {
    // Only the last suffix of the file name is replaced whatever its case, a dot in a folder name
    // is not taken for one, and a bare trailing dot gets the extension.
    const std::pair<const char*, const char*> cases[] = {
        {"/d/数据/book.dat", "/d/数据/book.xlsx"},
        {"/d/data.db", "/d/data.xlsx"},
        {"/d/A.DAT", "/d/A.xlsx"},
        {"/d/a.b.dat", "/d/a.b.xlsx"},
        {"/d/noext", "/d/noext.xlsx"},
        {"/d/my.dir/noext", "/d/my.dir/noext.xlsx"},
        {"/d/trailing.", "/d/trailing.xlsx"},
        {"book.dat", "book.xlsx"},
    };
    for (const auto& [file, workbook] : cases) {
        EXPECT_EQ(Workbook::pathBeside(QString::fromUtf8(file)), QString::fromUtf8(workbook))
            << file;
    }
}

TEST_F(WorkbookTest, FirstAppendCopiesTheTemplateAndRowsFollowOneAnother) {
    // Row 1 is the template's header, so the first appended row is 2.
    EXPECT_EQ(append({"电饭煲", "CFXB40"}), 2u);
    EXPECT_EQ(append({"电水壶"}), 3u);
    const SheetReader::Rows rows = SheetReader::rows(workbook());
    EXPECT_EQ(rows[1]["A"], QStringLiteral("产品名称"));
    EXPECT_EQ(rows[2]["A"], QStringLiteral("电饭煲"));
    EXPECT_EQ(rows[2]["B"], QStringLiteral("CFXB40"));
    EXPECT_EQ(rows[3]["A"], QStringLiteral("电水壶"));
    EXPECT_EQ(rows.size(), 3);
    // No lock, undo record or half-made copy is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("record.xlsx")});
}

TEST_F(WorkbookTest, EmptyTextsLeaveTheirCellsEmptyAndMarkupIsKeptAsText) {
    // Eight texts with empties at B, E, F and G; markup characters must come back as the same
    // text.
    append({"a<b>&c", "", "  blanks  ", "x", "", "", "", "合格"});
    const QMap<QString, QString> row = SheetReader::rows(workbook())[2];
    EXPECT_EQ(row["A"], QStringLiteral("a<b>&c"));
    EXPECT_FALSE(row.contains("B"));
    EXPECT_EQ(row["C"], QStringLiteral("  blanks  "));
    EXPECT_EQ(row["H"], QStringLiteral("合格"));
    // Four cells: the empty texts write no cell at all.
    EXPECT_EQ(row.size(), 4);
}

TEST_F(WorkbookTest, AnAppendChangesNothingInFrontOfTheRowData) {
    append({"first"});
    const QByteArray before = contentOf(workbook());
    const QMap<QByteArray, QByteArray> oldMembers = SheetReader::rawMembers(workbook());
    // Taken before the second append, since that append cuts the file here.
    const Cut cut = cutOf(workbook());
    append({"second"});
    const QByteArray after = contentOf(workbook());
    const QMap<QByteArray, QByteArray> newMembers = SheetReader::rawMembers(workbook());
    // Every member but the sheet is byte for byte kept; the sheet's own data keeps its front up
    // to the end of the row data, and so does the file.
    ASSERT_EQ(newMembers.keys(), oldMembers.keys());
    for (const QByteArray& name : oldMembers.keys()) {
        if (name != kSheet) {
            EXPECT_EQ(newMembers[name], oldMembers[name]) << name.constData();
        }
    }
    EXPECT_EQ(newMembers[kSheet].left(cut.inSheet), oldMembers[kSheet].left(cut.inSheet));
    EXPECT_EQ(after.left(cut.inFile), before.left(cut.inFile));
    EXPECT_GT(after.size(), before.size());
    // Under 1000 bytes more: only the tail past the row data is rewritten, not the workbook.
    EXPECT_LT(after.size() - before.size(), 1000);
}

TEST_F(WorkbookTest, ARealClientReadsTheRowsAndItsSavedFileTakesNewRowsBelowItsUsedRange) {
    append({"电饭煲", "CFXB40", "", "P100", "20120315", "09:05:07", "张三", "不合格", "接地", "25A",
            "125mΩ", "×"});
    QStringList rows = SpreadsheetClient::rows(workbook());
    // The header and the one appended row.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[1].startsWith(
        QStringLiteral("电饭煲|CFXB40|-|P100|20120315|09:05:07|张三|不合格|接地|25A|125mΩ|×|-")))
        << rows[1].toStdString();

    // Writing B7 stretches the used range to row 7, so the next append must go to row 8, not row
    // 3.
    SpreadsheetClient::editAndSave(workbook(), QStringLiteral("B7"), QStringLiteral("备注"));
    EXPECT_EQ(append({"after save"}), 8u);
    rows = SpreadsheetClient::rows(workbook());
    ASSERT_EQ(rows.size(), 8);
    EXPECT_TRUE(rows[6].startsWith(QStringLiteral("-|备注|"))) << rows[6].toStdString();
    EXPECT_TRUE(rows[7].startsWith(QStringLiteral("after save|"))) << rows[7].toStdString();
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("产品名称|型号规格|")));
}

TEST_F(WorkbookTest, RowsReadBackAsARealClientReadsThemBeforeAndAfterItSavedTheFile) {
    append({"电饭煲", "", "a<b>&c", "  blanks  "});
    // The rows as Workbook reads them, printed in the client's layout, must match the client's own
    // output line for line.
    EXPECT_EQ(linesOf(Workbook::readRows(workbook())), SpreadsheetClient::rows(workbook()));
    // The client's copy keeps its texts as shared strings.
    SpreadsheetClient::editAndSave(workbook(), QStringLiteral("B5"), QStringLiteral("备注"));
    append({"after save", "x"});
    const SheetRows::Rows rows = Workbook::readRows(workbook());
    EXPECT_EQ(rows[5]["B"], QStringLiteral("备注"));
    EXPECT_EQ(rows[6]["A"], QStringLiteral("after save"));
    EXPECT_EQ(linesOf(rows), SpreadsheetClient::rows(workbook()));
}

TEST_F(WorkbookTest, ReadingAMissingOrDamagedWorkbookFails) {
    // First with no file at all, then with a file that is not a ZIP.
    EXPECT_THROW(Workbook::readRows(workbook()), AppError);
    writeFile(workbook(), "not a zip");
    EXPECT_THROW(Workbook::readRows(workbook()), AppError);
}

TEST_F(WorkbookTest, RowsThatOnlyCarryFormattingAreFilledInTurnNeverPassed) {
    append({"r2", "x"});
    // A spreadsheet program saves rows 4 and 6 formatted but empty below the used range.
    SpreadsheetClient::formatRows(workbook(), {4, 6});
    // Makes sure the client really kept the empty row 6 in the file, since the rest of the test
    // depends on it.
    ASSERT_TRUE(SheetReader::sheetXml(workbook()).contains("<row r=\"6\""));
    for (const quint32 row : {3u, 4u, 5u, 6u, 7u}) {
        const QByteArray text = "r" + QByteArray::number(row);
        // Each append lands on the next row in turn: rows 4 and 6 are filled, not skipped over or
        // written twice.
        EXPECT_EQ(append({text.constData(), "x"}), row);
    }
    // No fault in the order of the rows in the sheet XML after filling in formatted rows.
    EXPECT_EQ(SheetReader::orderFaults(SheetReader::sheetXml(workbook())), QStringList());
    const QStringList rows = SpreadsheetClient::rows(workbook());
    ASSERT_EQ(rows.size(), 7);
    for (int row = 2; row <= 7; ++row) {
        EXPECT_TRUE(rows[row - 1].startsWith(QStringLiteral("r%1|x|-").arg(row)))
            << rows[row - 1].toStdString();
    }
    // The filled rows keep their height, and their cells take the row's style.
    EXPECT_EQ(SpreadsheetClient::rowFormats(workbook()),
              (QStringList{QStringLiteral("4|30.0|True"), QStringLiteral("6|30.0|True")}));
}

TEST_F(WorkbookTest, FailuresLeaveTheWorkbookAsItWas) {
    // A missing template throws and creates no workbook.
    EXPECT_THROW(Workbook::appendRow(workbook(), dir.filePath("none.xlsx"), cellsOf({"x"})),
                 AppError);
    EXPECT_FALSE(QFile::exists(workbook()));

    writeFile(workbook(), "not a zip file at all");
    EXPECT_THROW(append({"x"}), AppError);
    // A file that is not a ZIP is left unchanged, not overwritten with the template.
    EXPECT_EQ(contentOf(workbook()), QByteArray("not a zip file at all"));
}

TEST_F(WorkbookTest, WhileAnotherWriterHoldsTheWorkbookNothingIsCreatedRecoveredOrWritten) {
    {
        // While this lock is held, an append must fail before it makes the workbook.
        const FileLock holder(workbook());
        EXPECT_THROW(append({"locked out"}), AppError);
        EXPECT_FALSE(QFile::exists(workbook()));
    }
    append({"kept"});
    // The holder is in the middle of an append: its undo record is there.
    saveJournal(workbook());
    const QByteArray before = contentOf(workbook());
    const QByteArray undo = contentOf(journal());
    {
        const FileLock holder(workbook());
        EXPECT_THROW(append({"locked out"}), AppError);
        EXPECT_EQ(contentOf(workbook()), before);
        EXPECT_EQ(contentOf(journal()), undo);
    }
    // Once the lock is gone, the append still returns 3, so row 2 ("kept") survives whatever was
    // done with the undo record.
    EXPECT_EQ(append({"after"}), 3u);
}

TEST_F(WorkbookTest, WritersTakingTurnsLoseNoRowAndKeepTheOrder) {
    std::atomic<int> otherFailures = 0;
    // Each thread appends 15 rows named by its letter, retrying on a busy workbook until each one
    // is written.
    const auto writer = [&](char name) {
        for (int i = 0; i < 15; ++i) {
            const QByteArray text = name + QByteArray::number(i);
            for (;;) {
                try {
                    append({text.constData()});
                    break;
                } catch (const AppError& error) {
                    // Only "held by the other writer" is worth another try.
                    if (!error.description().contains(QStringLiteral("正被其他程序使用"))) {
                        // Any other error ends this writer and is counted, failing the test below.
                        ++otherFailures;
                        return;
                    }
                    // Gives the other thread a chance to finish its append before retrying.
                    std::this_thread::yield();
                }
            }
        }
    };
    std::thread first(writer, 'a');
    std::thread second(writer, 'b');
    first.join();
    second.join();

    EXPECT_EQ(otherFailures, 0);
    const SheetReader::Rows rows = SheetReader::rows(workbook());
    std::set<QString> texts;
    // Rows 2 to 31 must hold 30 distinct texts, so no append overwrote or lost another's row.
    for (int row = 2; row <= 31; ++row) {
        texts.insert(rows.value(row).value(QStringLiteral("A")));
    }
    EXPECT_EQ(texts.size(), 30u);
    EXPECT_EQ(rows.size(), 31);
    EXPECT_EQ(SheetReader::orderFaults(SheetReader::sheetXml(workbook())), QStringList());
}

// A symbolic link planted at the name of a file the append makes beside the workbook (the copy
// made for a rewrite, the undo record, the lock) never sends a write elsewhere: the file it
// points to is neither made nor changed. A link at the lock's name stops the append instead.
TEST_F(WorkbookTest, ALinkAtTheNameOfAFileBesideTheWorkbookIsNeverFollowed) {
    // savedByAClient makes the client save first, as the cases for the rewrite copy need; appended
    // says whether the append should succeed with the link in place.
    const struct {
        const char* name;
        const char* suffix;
        bool targetExists;
        bool savedByAClient;
        bool appended;
    } cases[] = {
        {"undo record, link to nowhere", "-journal", false, false, true},
        {"rewrite copy, link to nowhere", ".new", false, true, true},
        {"rewrite copy, link to a file", ".new", true, true, true},
        {"lock, link to nowhere", "-lock", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh copy of the template.
        QFile::remove(workbook());
        append({"first"});
        if (c.savedByAClient) {
            SpreadsheetClient::editAndSave(workbook(), QStringLiteral("B7"), QStringLiteral("x"));
        }
        // A target per case, named after it, so cases cannot see each other's files.
        const QString target = dir.filePath(QStringLiteral("elsewhere-") + c.name);
        if (c.targetExists) {
            QFile victim(target);
            ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
            victim.write("someone else's");
        }
        const QString link = workbook() + QString::fromUtf8(c.suffix);
        ASSERT_TRUE(QFile::link(target, link));
        bool appended = true;
        try {
            append({"second"});
        } catch (const AppError&) {
            appended = false;
        }
        EXPECT_EQ(appended, c.appended);
        if (c.targetExists) {
            QFile victim(target);
            ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
            EXPECT_EQ(victim.readAll(), QByteArray("someone else's"));
        } else {
            EXPECT_FALSE(QFileInfo::exists(target));
        }
        const QStringList rows = SpreadsheetClient::rows(workbook());
        // The row "second" appears exactly once if the append succeeded, never if it stopped.
        EXPECT_EQ(rows.filter(QStringLiteral("second|")).size(), c.appended ? 1 : 0);
        // Removed so the next case starts with no link beside the workbook.
        QFile::remove(link);
    }
}

TEST_F(WorkbookTest, AFailedWritePutsTheOldEndBackAtOnce) {
    append({"one"});
    const QByteArray before = contentOf(workbook());
    {
        // Room for only 16 more bytes, too few for the new end of an append.
        const FileSizeLimit diskFull(static_cast<rlim_t>(before.size()) + 16);
        EXPECT_THROW(append({"two"}), AppError);
        EXPECT_EQ(contentOf(workbook()), before);
        // A failed append also removes its undo record.
        EXPECT_FALSE(QFile::exists(journal()));
    }
    // With the limit gone, appends go on from row 3.
    EXPECT_EQ(append({"three"}), 3u);
    EXPECT_EQ(SheetReader::rows(workbook())[3]["A"], QStringLiteral("three"));
}

TEST_F(WorkbookTest, AnAppendCutShortIsUndoneAndAFinishedOneIsKept) {
    append({"one"});
    const QByteArray one = contentOf(workbook());
    // Where the append of "two" cuts the file.
    const qint64 cut = cutOf(workbook()).inFile;
    append({"two"});
    const QByteArray two = contentOf(workbook());

    // Died after the undo record was on disk and half the new end was written.
    writeFile(workbook(), one);
    saveJournal(workbook());
    // Keeps the cut and half of the tail after it; with a cut at 1000 and a 1400-byte file, 1200
    // bytes.
    writeFile(workbook(), two.left(cut + (two.size() - cut) / 2));
    // Row 3, so the torn "two" was undone and "three" took its place.
    EXPECT_EQ(append({"three"}), 3u);
    const SheetReader::Rows rows = SheetReader::rows(workbook());
    EXPECT_EQ(rows[2]["A"], QStringLiteral("one"));
    EXPECT_EQ(rows[3]["A"], QStringLiteral("three"));
    EXPECT_FALSE(QFile::exists(journal()));
}

TEST_F(WorkbookTest, AFinishedAppendWhoseUndoRecordWasLeftBehindIsKept) {
    append({"one"});
    const QByteArray one = contentOf(workbook());
    const QByteArray oneXml = SheetReader::sheetXml(workbook());
    append({"two"});
    const QByteArray two = contentOf(workbook());

    writeFile(workbook(), one);
    // Unlike the default 0, this record carries the CRC of the sheet XML before its row data end
    // for the file holding "one".
    saveJournal(workbook(), Deflate::crc(oneXml.left(oneXml.indexOf("</sheetData>"))));
    writeFile(workbook(), two);
    append({"three"});
    const SheetReader::Rows rows = SheetReader::rows(workbook());
    // "two" was kept and "three" went to the next row.
    EXPECT_EQ(rows[3]["A"], QStringLiteral("two"));
    EXPECT_EQ(rows[4]["A"], QStringLiteral("three"));
}

TEST_F(WorkbookTest, ATornEndWhoseDirectoryLacksTheSheetIsUndoneAndAppendsGoOn) {
    append({"one"});
    const QByteArray one = contentOf(workbook());
    append({"two"});
    QByteArray torn = contentOf(workbook());

    writeFile(workbook(), one);
    saveJournal(workbook());
    // The new directory reached the disk with the sheet's name in it damaged.
    const qsizetype name = torn.lastIndexOf(kSheet);
    // The replacement has the same length, so every offset in the file stays as it was.
    torn.replace(name, qsizetype(qstrlen(kSheet)), "xl/worksheets/sheetX.xml");
    writeFile(workbook(), torn);

    // Rows 3 and 4: the torn "two" is undone and appends go on as usual.
    EXPECT_EQ(append({"three"}), 3u);
    EXPECT_EQ(append({"four"}), 4u);
    const SheetReader::Rows rows = SheetReader::rows(workbook());
    EXPECT_EQ(rows[2]["A"], QStringLiteral("one"));
    EXPECT_EQ(rows[4]["A"], QStringLiteral("four"));
    EXPECT_FALSE(QFile::exists(journal()));
}

TEST_F(WorkbookTest, AnUndoRecordMadeForAnEarlierFileIsDroppedUnused) {
    // Replaced by a spreadsheet program's save after the program died in an append.
    append({"one"});
    saveJournal(workbook());
    SpreadsheetClient::editAndSave(workbook(), QStringLiteral("B5"), QStringLiteral("备注"));
    // The record was written before the client's save; the append skips it and goes below the
    // edited row 5.
    EXPECT_EQ(append({"after save"}), 6u);
    const QStringList rows = SpreadsheetClient::rows(workbook());
    ASSERT_EQ(rows.size(), 6);
    EXPECT_TRUE(rows[4].startsWith(QStringLiteral("-|备注|"))) << rows[4].toStdString();
    EXPECT_TRUE(rows[5].startsWith(QStringLiteral("after save|"))) << rows[5].toStdString();

    // Deleted by the operator after the program died in an append: a fresh copy of the template.
    saveJournal(workbook());
    QFile::remove(workbook());
    // A new copy of the template: "fresh" goes to row 2 and the leftover record is removed.
    EXPECT_EQ(append({"fresh"}), 2u);
    EXPECT_EQ(SheetReader::rows(workbook()).size(), 2);
    EXPECT_FALSE(QFile::exists(journal()));
}

// Rows appended together land in order; the workbook names its last row by the tag of the append
// that wrote it, and by nothing once another append or another program has written it.
TEST_F(WorkbookTest, RowsAppendedTogetherKeepTheTagOfTheLastUntilAnotherWriterComes) {
    // No workbook yet, so no tag.
    EXPECT_EQ(Workbook::lastTag(workbook()), std::nullopt);
    // Returns the row of the first of the three rows, all written under tag 7.
    EXPECT_EQ(Workbook::appendRows(workbook(), templatePath(),
                                   {cellsOf({"a"}), cellsOf({"b"}), cellsOf({"c"})}, 7),
              2u);
    EXPECT_EQ(Workbook::lastTag(workbook()), 7u);
    // A plain append goes to row 5 and leaves the last row with no tag.
    EXPECT_EQ(append({"d"}), 5u);
    EXPECT_EQ(Workbook::lastTag(workbook()), std::nullopt);
    // Wider than 32 bits, so the whole 64-bit tag must be kept.
    constexpr quint64 kWide = 0x123456789AULL;
    EXPECT_EQ(Workbook::appendRows(workbook(), templatePath(), {cellsOf({"e"})}, kWide), 6u);
    EXPECT_EQ(Workbook::lastTag(workbook()), kWide);

    const QStringList rows = SpreadsheetClient::rows(workbook());
    ASSERT_EQ(rows.size(), 6);
    for (int row = 1; row < 6; ++row) {
        // Rows 1 to 5 hold "a" to "e" in column A.
        EXPECT_EQ(rows[row].section('|', 0, 0), QString(QChar(u'a' + row - 1)));
    }
    EXPECT_TRUE(SheetReader::orderFaults(SheetReader::sheetXml(workbook())).isEmpty());
    // A save by another program leaves no tag, even though the last row is unchanged.
    SpreadsheetClient::editAndSave(workbook(), QStringLiteral("H1"), QStringLiteral("x"));
    EXPECT_EQ(Workbook::lastTag(workbook()), std::nullopt);
}

// Workbooks appended to before rows had tags keep taking rows, their last one untagged.
TEST(AppendStateField, AFieldWithoutATagStillReadsAndATagSurvivesTheRoundTrip) {
    // The payload with no tag: one byte, seven 4-byte groups, one byte, then the two prefix
    // characters, 32 bytes in all.
    QByteArray untagged;
    untagged.append(char(1));
    for (int i = 0; i < 7; ++i) {
        untagged.append(QByteArray::fromHex("05000000"));
    }
    untagged.append(char(2));
    untagged.append("x:");
    // Two id bytes, then the payload length as a little-endian 16-bit number, then the payload.
    QByteArray extra = QByteArray::fromHex("5752") + QByteArray(1, char(untagged.size())) +
                       QByteArray(1, char(0)) + untagged;
    const std::optional<AppendState> old = AppendState::find(extra);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->nextRow, 5u);
    EXPECT_EQ(old->rowTag, 0u);
    EXPECT_EQ(old->prefix, QByteArray("x:"));

    AppendState tagged = *old;
    tagged.rowTag = 0xFEDCBA9876543210ULL;
    // A tag stored in the same field reads back equal to the whole state.
    EXPECT_EQ(AppendState::find(tagged.storeIn(extra)), tagged);
}
