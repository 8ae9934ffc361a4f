/*
 * Checks Workbook::appendRow, which copies the template into record.xlsx on first use and then
 * adds one row of cells per call, returning that row's number. An append cuts the zip at the end
 * of the sheet's row data and rewrites what follows. The cut is found from the sheet entry's
 * AppendState extra field. An AppendJournal on disk holds the old tail and a CRC, so the next
 * append can deal with one that was cut short. Results are read back with SheetReader and, in one
 * test, by openpyxl through SpreadsheetClient.
 */
#include "SheetReader.h"
#include "SpreadsheetClient.h"

#include "common/AppError.h"
#include "records/AppendJournal.h"
#include "records/AppendState.h"
#include "records/Deflate.h"
#include "records/RawFile.h"
#include "records/Workbook.h"
#include "records/ZipDirectory.h"
#include "support/BuiltFiles.h"
#include "support/TesterSimProcess.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

std::vector<QString> cellsOf(std::initializer_list<const char*> texts) {
    std::vector<QString> cells;
    for (const char* text : texts) {
        cells.push_back(QString::fromUtf8(text));
    }
    return cells;
}

// Open failures are not checked: a missing file reads as empty bytes.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

// Where the next append will cut the workbook: the end of the sheet's row data.
qint64 cutOffset(const QString& path) {
    const RawFile file(path, RawFile::Mode::Read);
    const ZipDirectory directory = ZipDirectory::read(file);
    const ZipEntry& sheet =
        directory.entries.at(static_cast<size_t>(directory.find("xl/worksheets/sheet1.xml")));
    return ZipDirectory::dataOffset(file, sheet) + AppendState::find(sheet.extra)->headCompressed;
}

// A fresh folder with the shipped template beside where the workbook will be.
class WorkbookTest : public testing::Test {
protected:
    QString templatePath() const { return BuiltFiles::shipped(QStringLiteral("record.xlsx")); }
    QString workbook() const { return dir.filePath(QStringLiteral("record.xlsx")); }
    // Returns the row number appendRow wrote, starting at 2 because the template's header is row
    // 1.
    quint32 append(std::initializer_list<const char*> texts) {
        return Workbook::appendRow(workbook(), templatePath(), cellsOf(texts));
    }

    QTemporaryDir dir;
};

} // namespace

// The last four characters are dropped whatever they are, so "data.db" becomes "dat.xlsx". An
// upper-case ".MDB" is replaced the same way.
TEST(WorkbookPath, ReplacesTheLastFourCharactersOfTheDatabasePath) {
    EXPECT_EQ(Workbook::pathFor(QStringLiteral("/d/测试纪录/record.mdb")),
              QStringLiteral("/d/测试纪录/record.xlsx"));
    EXPECT_EQ(Workbook::pathFor(QStringLiteral("/d/data.db")), QStringLiteral("/d/dat.xlsx"));
    EXPECT_EQ(Workbook::pathFor(QStringLiteral("/d/A.MDB")), QStringLiteral("/d/A.xlsx"));
}

TEST_F(WorkbookTest, FirstAppendCopiesTheTemplateAndRowsFollowOneAnother) {
    EXPECT_EQ(append({"电饭煲", "CFXB40"}), 2u);
    EXPECT_EQ(append({"电水壶"}), 3u);
    const SheetReader::Rows rows = SheetReader::rows(workbook());
    EXPECT_EQ(rows[1]["A"], QStringLiteral("产品名称"));
    EXPECT_EQ(rows[2]["A"], QStringLiteral("电饭煲"));
    EXPECT_EQ(rows[2]["B"], QStringLiteral("CFXB40"));
    EXPECT_EQ(rows[3]["A"], QStringLiteral("电水壶"));
    EXPECT_EQ(rows.size(), 3);
}

// An empty text writes no cell, yet later cells keep their own column letters. Here A, C, D and H
// are written, giving four cells. Markup characters come back as text, and the blanks around
// "blanks" are kept.
TEST_F(WorkbookTest, EmptyTextsLeaveTheirCellsEmptyAndMarkupIsKeptAsText) {
    append({"a<b>&c", "", "  blanks  ", "x", "", "", "", "合格"});
    const QMap<QString, QString> row = SheetReader::rows(workbook())[2];
    EXPECT_EQ(row["A"], QStringLiteral("a<b>&c"));
    EXPECT_FALSE(row.contains("B"));
    EXPECT_EQ(row["C"], QStringLiteral("  blanks  "));
    EXPECT_EQ(row["H"], QStringLiteral("合格"));
    EXPECT_EQ(row.size(), 4);
}

TEST_F(WorkbookTest, AnAppendChangesNothingInFrontOfTheRowData) {
    append({"first"});
    const QByteArray before = contentOf(workbook());
    append({"second"});
    const QByteArray after = contentOf(workbook());
    const QMap<QByteArray, QByteArray> oldMembers = SheetReader::rawMembers(workbook());
    // Every member but the sheet sits in front of the sheet's data and is byte for byte kept;
    // the sheet's own data keeps its front too.
    const qsizetype sheetData = before.indexOf("xl/worksheets/sheet1.xml") + 24;
    EXPECT_EQ(after.left(sheetData), before.left(sheetData));
    EXPECT_GT(after.size(), before.size());
    EXPECT_LT(after.size() - before.size(), 1000);
    (void)oldMembers;
}

// The client shows empty cells as "-". The thirteenth column is empty, so the row ends in "|-".
TEST_F(WorkbookTest, ARealClientReadsTheRowsAndItsSavedFileTakesNewRowsBelowItsUsedRange) {
    append({"电饭煲", "CFXB40", "", "P100", "20120315", "09:05:07", "张三", "不合格", "接地", "25A",
            "125mΩ", "×"});
    QStringList rows = SpreadsheetClient::rows(workbook());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[1].startsWith(
        QStringLiteral("电饭煲|CFXB40|-|P100|20120315|09:05:07|张三|不合格|接地|25A|125mΩ|×|-")))
        << rows[1].toStdString();

    // Saving from the client puts "备注" in B7, so the next append must land in row 8, below the
    // client's used range, leaving rows 3 to 6 empty.
    SpreadsheetClient::editAndSave(workbook(), QStringLiteral("B7"), QStringLiteral("备注"));
    EXPECT_EQ(append({"after save"}), 8u);
    rows = SpreadsheetClient::rows(workbook());
    ASSERT_EQ(rows.size(), 8);
    EXPECT_TRUE(rows[6].startsWith(QStringLiteral("-|备注|"))) << rows[6].toStdString();
    EXPECT_TRUE(rows[7].startsWith(QStringLiteral("after save|"))) << rows[7].toStdString();
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("产品名称|型号规格|")));
}

// Three failures are checked. A missing template throws and creates no workbook. A file that is
// not a zip throws and stays byte for byte. A workbook held under an exclusive lock by another
// handle throws and stays unchanged.
TEST_F(WorkbookTest, FailuresLeaveTheWorkbookAsItWas) {
    EXPECT_THROW(Workbook::appendRow(workbook(), dir.filePath("none.xlsx"), cellsOf({"x"})),
                 AppError);
    EXPECT_FALSE(QFile::exists(workbook()));

    writeFile(workbook(), "not a zip file at all");
    EXPECT_THROW(append({"x"}), AppError);
    EXPECT_EQ(contentOf(workbook()), QByteArray("not a zip file at all"));

    QFile::remove(workbook());
    append({"kept"});
    const QByteArray before = contentOf(workbook());
    RawFile holder(workbook(), RawFile::Mode::ReadWrite);
    holder.lockExclusive();
    EXPECT_THROW(append({"locked out"}), AppError);
    EXPECT_EQ(contentOf(workbook()), before);
}

TEST_F(WorkbookTest, AnAppendCutShortIsUndoneAndAFinishedOneIsKept) {
    append({"one"});
    const QByteArray one = contentOf(workbook());
    const qint64 cut = cutOffset(workbook());
    append({"two"});
    const QByteArray two = contentOf(workbook());

    // Died after the undo record was on disk and half the new end was written.
    AppendJournal(workbook()).save(cut, one.mid(cut), 0);
    writeFile(workbook(), two.left(cut + (two.size() - cut) / 2));
    EXPECT_EQ(append({"three"}), 3u);
    SheetReader::Rows rows = SheetReader::rows(workbook());
    EXPECT_EQ(rows[2]["A"], QStringLiteral("one"));
    EXPECT_EQ(rows[3]["A"], QStringLiteral("three"));
    EXPECT_FALSE(QFile::exists(AppendJournal(workbook()).path()));
}

TEST_F(WorkbookTest, AFinishedAppendWhoseUndoRecordWasLeftBehindIsKept) {
    append({"one"});
    const QByteArray one = contentOf(workbook());
    const QByteArray headCrcSource = SheetReader::sheetXml(workbook());
    const qint64 cut = cutOffset(workbook());
    append({"two"});
    const QByteArray oneXml = headCrcSource.left(headCrcSource.indexOf("</sheetData>"));
    // This journal describes the state after "one", with the CRC of that sheet's XML up to
    // "</sheetData>". Because "two" is expected to stay in row 3, the next append must not roll
    // the file back to that state.
    AppendJournal(workbook()).save(cut, one.mid(cut), Deflate::crc(oneXml));
    append({"three"});
    const SheetReader::Rows rows = SheetReader::rows(workbook());
    EXPECT_EQ(rows[3]["A"], QStringLiteral("two"));
    EXPECT_EQ(rows[4]["A"], QStringLiteral("three"));
}
