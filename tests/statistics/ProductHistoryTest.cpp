/*
 * Tests the search for one product's test history across the record files of a folder plus the
 * file currently open, and the history window that shows it. SetUp writes records into several
 * files through YieldFile. recordFiles() gives the paths to search, and find() returns the
 * matching entries newest first, together with the files that could not be read. The window runs
 * the same search from a scanned barcode and fills its table and count label.
 */
#include "statistics/ProductHistory.h"
#include "YieldFile.h"
#include "settings/Defaults.h"
#include "statistics/frmHistory.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

using Item = YieldFile::Item;

// Product X1 was tested in three files: failed on 1 March (a.mdb), stopped before its
// insulation item on 3 March (c.mdb, the query's open file, kept elsewhere) and passed on 5 March
// (b.mdb). P7 has no barcode. The folder also holds a file that is no database and a text file.
class ProductHistoryTest : public testing::Test {
protected:
    void SetUp() override {
        a = folder.addFile(QStringLiteral("a.mdb"));
        b = folder.addFile(QStringLiteral("b.mdb"));
        // Each record gives date, time, barcode, product number, product name, type, line, verdict
        // and items. Each item gives a leading index, then kind, reading, pass flag and limit. In
        // a.mdb, X1 fails its kind 1 item at 150mΩ against 100mΩ and passes its kind 3 item.
        folder.add({{"20240301",
                     "08:00:00",
                     "X1",
                     "P1",
                     "电饭煲",
                     "T1",
                     "L1",
                     false,
                     {{0, 1, "150mΩ", false, "100mΩ"}, {1, 3, "1.00mA", true, "20.00mA"}}},
                    {"20240301", "09:00:00", "Y1", "P2", "电饭煲", "T1", "L1", true, {}}},
                   a);
        folder.add({{"20240305", "10:00:00", "X1", "P1", "电饭煲", "T1", "L1", true, {}},
                    {"20240306", "10:00:00", "", "P7", "电饭煲", "T1", "L1", true, {}}},
                   b);
        // The open file lies outside the folder, so it is searched only because files() passes its
        // path. Its X1 test passes the ground item but leaves the insulation item failed with no
        // reading. Its P7 test fails a kind 4 item.
        openFile.add({{"20240303",
                       "11:30:00",
                       "X1",
                       "P1",
                       "电饭煲",
                       "T1",
                       "L1",
                       false,
                       {{0, 1, "80mΩ", true, "100mΩ"}, {1, 2, "", false, "2MΩ"}}},
                      {"20240302",
                       "12:00:00",
                       "",
                       "P7",
                       "电饭煲",
                       "T1",
                       "L1",
                       false,
                       {{0, 4, "0.90mA", false, "0.75mA"}}}});
        // A .mdb file holding plain text, expected in the result's unreadable list while the other
        // files are still searched.
        QFile junk(folder.folder() + QStringLiteral("/broken.mdb"));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("not a database");
        junk.close();
        // An empty text file beside the record files, created by opening it for writing.
        QFile text(folder.folder() + QStringLiteral("/notes.txt"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    }

    QStringList files() const {
        return ProductHistory::recordFiles(folder.folder(), openFile.path());
    }

    YieldFile folder{QStringLiteral("records.mdb")};
    YieldFile openFile{QStringLiteral("open.mdb")};
    QString a;
    QString b;
};

// X1 matches three tests, in b.mdb, the open file and a.mdb, ordered by date newest first. The
// untested insulation item is named with a suffix after its kind. Only broken.mdb is reported
// unreadable.
TEST_F(ProductHistoryTest, FindsEveryTestOfABarcodeAcrossTheFilesNewestFirst) {
    const ProductHistory::Result found = ProductHistory::find(
        QStringLiteral("X1"), QStringLiteral("P1"), files(), Defaults::databasePassword());
    ASSERT_EQ(found.entries.size(), 3u);
    EXPECT_EQ(found.entries[0].file, b);
    EXPECT_EQ(found.entries[0].testDate, QStringLiteral("20240305"));
    EXPECT_TRUE(found.entries[0].passed);
    EXPECT_TRUE(found.entries[0].failingItems.isEmpty());
    EXPECT_EQ(found.entries[1].file, openFile.path());
    EXPECT_EQ(found.entries[1].testTime, QStringLiteral("11:30:00"));
    EXPECT_FALSE(found.entries[1].passed);
    EXPECT_EQ(found.entries[1].failingItems, QStringList{QStringLiteral("绝缘(未测)")});
    EXPECT_EQ(found.entries[2].file, a);
    EXPECT_EQ(found.entries[2].failingItems, QStringList{QStringLiteral("接地")});
    ASSERT_EQ(found.unreadable.size(), 1);
    EXPECT_EQ(QFileInfo(found.unreadable[0]).fileName(), QStringLiteral("broken.mdb"));
}

// With an empty barcode, the product number P7 is matched instead, which finds the barcode-less
// tests from 6 and 2 March. The latter lists its failed kind 4 item. With neither value, find()
// returns no entries.
TEST_F(ProductHistoryTest, WithoutABarcodeTheProductNumberIsLookedUp) {
    const ProductHistory::Result found = ProductHistory::find(
        QString(), QStringLiteral("P7"), files(), Defaults::databasePassword());
    ASSERT_EQ(found.entries.size(), 2u);
    EXPECT_EQ(found.entries[0].testDate, QStringLiteral("20240306"));
    EXPECT_EQ(found.entries[1].failingItems, QStringList{QStringLiteral("泄漏")});
    EXPECT_TRUE(ProductHistory::find(QString(), QString(), files(), Defaults::databasePassword())
                    .entries.empty());
}

// Passing a.mdb as the open file, though it lies in the folder, still lists it once among four
// paths. The open file kept elsewhere adds a fifth path in files().
TEST_F(ProductHistoryTest, TheOpenFileInTheFolderIsSearchedOnce) {
    const QStringList inFolder = ProductHistory::recordFiles(folder.folder(), a);
    EXPECT_EQ(inFolder.size(), 4) << inFolder.join(u' ').toStdString();
    EXPECT_EQ(inFolder.count(a), 1);
    EXPECT_EQ(files().size(), 5);
}

// Each row shows the file name without its folder, the date with dashes, the time, the verdict
// text and the failing items, newest first. Rows 0 and 2 are the tests from 5 and 1 March. The
// label counts three tests and the one unreadable file.
TEST_F(ProductHistoryTest, TheWindowListsAScannedBarcode) {
    frmHistory window(Defaults::databasePassword(), folder.folder());
    window.setOpenFile(openFile.path());
    window.takeBarcode(QStringLiteral("X1"));
    QTableWidget* table = window.tblHistory();
    ASSERT_EQ(table->rowCount(), 3);
    const QStringList first = {QStringLiteral("b.mdb"), QStringLiteral("2024-03-05"),
                               QStringLiteral("10:00:00"), QStringLiteral("合格"), QString()};
    const QStringList last = {QStringLiteral("a.mdb"), QStringLiteral("2024-03-01"),
                              QStringLiteral("08:00:00"), QStringLiteral("不合格"),
                              QStringLiteral("接地")};
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(table->item(0, column)->text(), first[column]);
        EXPECT_EQ(table->item(2, column)->text(), last[column]);
    }
    EXPECT_EQ(window.txtBarcode()->text(), QStringLiteral("X1"));
    EXPECT_EQ(window.lblCount()->text(), QStringLiteral("共 3 次测试；1 个文件无法读取"));
}

} // namespace
