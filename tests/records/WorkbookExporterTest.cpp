/*
 * Checks that WorkbookExporter keeps adding rows to record.xlsx beside the database while a
 * spreadsheet program's lock file for that workbook exists. The exporter runs its appends on an
 * OrderedJobRunner. It tells the operator through openElsewhere once for each time the lock
 * appears, and reports each written row number through exported. The fixture collects both signals
 * into told and rows, and waits for the worker to go idle before checking them.
 */
#include "SheetReader.h"

#include "platform/OrderedJobRunner.h"
#include "records/WorkbookExporter.h"
#include "support/BuiltFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The exact text the operator must be shown, compared in full.
const QString kToldText = QStringLiteral(
    "Excel文件“record.xlsx”已被其他程序打开，请关闭它，否则新记录可能在其保存时丢失！");

// An exporter for record.mdb in a fresh folder, with what it announced.
class WorkbookExporterTest : public testing::Test {
protected:
    WorkbookExporterTest() {
        QObject::connect(&exporter, &WorkbookExporter::openElsewhere,
                         [this](const QString& text) { told << text; });
        QObject::connect(&exporter, &WorkbookExporter::exported,
                         [this](const QString&, quint32 row) { rows << row; });
    }
    // The append runs as a step of the worker; once the worker is idle, whatever the append
    // announces has been told.
    void exportOne() {
        // ExportToExcel takes the database path and the row's cells. The job it returns is posted
        // under "row", and the test requires an empty result from waitForIdle within ten seconds.
        worker.post(QStringLiteral("row"),
                    exporter.ExportToExcel(dir.filePath(QStringLiteral("record.mdb")),
                                           {QStringLiteral("x")}));
        ASSERT_TRUE(worker.waitForIdle(QDeadlineTimer(std::chrono::seconds(10))).isEmpty());
    }
    void touch(const QString& name) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir dir;
    OrderedJobRunner worker;
    // Declared after worker, so the runner exists before the exporter that is handed it.
    WorkbookExporter exporter{BuiltFiles::shipped(QStringLiteral("record.xlsx")), worker};
    QStringList told;
    QList<quint32> rows;
};

struct LockCase {
    const char* name;
    const char* lockFile;
    bool told;
};

class WorkbookOpenElsewhere : public WorkbookExporterTest,
                              public testing::WithParamInterface<LockCase> {};

} // namespace

// The lock file is created before either append. Rows 2 and 3 are written because row 1 is the
// template's header, which makes three rows in the sheet.
TEST_P(WorkbookOpenElsewhere, TheOperatorIsToldOnceAndTheRowsStillGoIn) {
    touch(QString::fromUtf8(GetParam().lockFile));
    exportOne();
    exportOne();
    EXPECT_EQ(told, GetParam().told ? QStringList{kToldText} : QStringList());
    EXPECT_EQ(rows, (QList<quint32>{2, 3}));
    EXPECT_EQ(SheetReader::rows(dir.filePath(QStringLiteral("record.xlsx"))).size(), 3);
}

// LibreOffice locks look like ".~lock.<name>#" and Excel locks like "~$<name>". A lock for another
// workbook or for the database must not trigger the message.
INSTANTIATE_TEST_SUITE_P(LockFiles, WorkbookOpenElsewhere,
                         testing::Values(LockCase{"libreoffice", ".~lock.record.xlsx#", true},
                                         LockCase{"excel", "~$record.xlsx", true},
                                         LockCase{"another_workbook", ".~lock.other.xlsx#", false},
                                         LockCase{"the_database", ".~lock.record.mdb#", false}),
                         [](const testing::TestParamInfo<LockCase>& info) {
                             return std::string(info.param.name);
                         });

// Two appends under one lock tell the operator once. An append after the lock is gone re-arms the
// message, so the next lock tells again. The rows keep counting 2 to 5 throughout.
TEST_F(WorkbookExporterTest, TheOperatorIsToldAgainOnlyAfterTheLockWasGone) {
    const QString lock = QStringLiteral(".~lock.record.xlsx#");
    touch(lock);
    exportOne();
    exportOne();
    QFile::remove(dir.filePath(lock));
    exportOne();
    EXPECT_EQ(told.size(), 1);
    touch(lock);
    exportOne();
    EXPECT_EQ(told, (QStringList{kToldText, kToldText}));
    EXPECT_EQ(rows, (QList<quint32>{2, 3, 4, 5}));
}
