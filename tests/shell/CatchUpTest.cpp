#include "SpreadsheetClient.h"
#include "TestFixtures.h"

#include "records/RecordFileStore.h"
#include "records/RecordWriter.h"
#include "records/WorkbookCatchUp.h"
#include "settings/Defaults.h"
#include "settings/SoftSet.h"
#include "shell/MainController.h"
#include "shell/frmMain.h"
#include "support/BuiltFiles.h"
#include "support/PseudoTerminal.h"
#include "support/RecordingPrompter.h"
#include "support/ShippedAppDir.h"
#include "support/SqliteReadBack.h"
#include "transfer/PendingStore.h"
#include "transfer/QueueCatchUp.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The test stored as the `number`th of a shift: its own product number and clock.
TestRecord numbered(int number) {
    TestRecord test = finishedTest();
    test.productNo = QStringLiteral("P%1").arg(number, 3, 10, QLatin1Char('0'));
    test.testTime = QStringLiteral("09:05:%1").arg(number, 2, 10, QLatin1Char('0'));
    return keyed(test);
}

QStringList productNumbers(int from, int to) {
    QStringList numbers;
    for (int number = from; number <= to; ++number) {
        numbers << numbered(number).productNo;
    }
    return numbers;
}

// How a run left its outputs when it stopped: the records its file holds, how many of them the
// workbook and the pending queue got before the stop, whether the queued ones were sent, and
// whether another program saved the workbook afterwards.
struct Interrupted {
    const char* name;
    int stored;
    int inWorkbook;
    int queued;
    bool sent;
    bool savedElsewhere;
};

// The program starts again with autosave into that file and remote transfer on (sending by hand,
// so that what is queued stays to be counted).
class CatchUpAfterAStop : public testing::TestWithParam<Interrupted> {
protected:
    void SetUp() override {
        appDir.storeSoftSet(SoftSetField::FTPen, true);
        appDir.storeSoftSet(SoftSetField::AutoSend, false);
        appDir.storeSoftSet(SoftSetField::FTPaddress, QStringLiteral("127.0.0.1"));
        appDir.writeConfig(QStringLiteral("[system]\r\nautosave=1\r\nsavepath=%1\r\n[ports]\r\n"
                                          "Com1=%2\r\nCom2=%3\r\n")
                               .arg(database, tester.devicePath(), scanner.devicePath())
                               .toLocal8Bit());
    }

    // Runs the outputs the way the stop left them: each record stored, and the workbook and the
    // queue brought up to it while they still took part.
    void runUntilTheStop(const Interrupted& state) {
        RecordFileStore store;
        ASSERT_TRUE(store.open(database, appDir.file(QStringLiteral("record.mdb"))));
        PendingStore queue;
        queue.open(sendtmp, Defaults::databasePassword());
        QueueCatchUp::follow(queue, database, Defaults::databasePassword());
        for (int number = 1; number <= state.stored; ++number) {
            store.WriteRecord(numbered(number));
            if (number <= state.inWorkbook) {
                WorkbookCatchUp(database, workbook, appDir.file(QStringLiteral("record.xlsx")))
                    .run();
            }
            if (number <= state.queued) {
                QueueCatchUp::follow(queue, database, Defaults::databasePassword());
            }
        }
        if (state.sent) {
            QProcess::execute(QStringLiteral("sqlite3"),
                              {sendtmp, QStringLiteral("DELETE FROM record")});
        }
        if (state.savedElsewhere) {
            SpreadsheetClient::editAndSave(workbook, QStringLiteral("AK1"), QStringLiteral("备注"));
        }
    }

    // The product numbers of the workbook's rows below the template's, as openpyxl reads them.
    QStringList workbookProducts() {
        const int headings =
            SpreadsheetClient::rows(BuiltFiles::shipped(QStringLiteral("record.xlsx"))).size();
        QStringList products;
        const QStringList rows = SpreadsheetClient::rows(workbook);
        for (qsizetype row = headings; row < rows.size(); ++row) {
            products << rows[row].split('|').value(3);
        }
        return products;
    }

    // The program starts, does what its start-up hands the end-of-test worker, and ends.
    void restart() {
        MainController controller(appDir.path(), window, prompter,
                                  std::make_shared<RecordFileStore>(), keyPath());
        controller.startUp();
        ASSERT_TRUE(controller.endOfTestWorker().waitForIdle(QDeadlineTimer(30s)).isEmpty());
    }

    QString keyPath() const { return keyDir.filePath(QStringLiteral("installation.key")); }

    ShippedAppDir appDir;
    QTemporaryDir keyDir;
    PseudoTerminal tester;
    PseudoTerminal scanner;
    const QString database = appDir.file(QStringLiteral("line.mdb"));
    const QString workbook = appDir.file(QStringLiteral("line.xlsx"));
    const QString sendtmp = appDir.file(QStringLiteral("sendtmp.mdb"));
    frmMain window;
    RecordingPrompter prompter;
};

} // namespace

TEST_P(CatchUpAfterAStop, TheRestartBringsEveryOutputUpToTheRecordFileOnce) {
    const Interrupted state = GetParam();
    runUntilTheStop(state);

    restart();
    EXPECT_EQ(workbookProducts(), productNumbers(1, state.stored));
    const int firstQueued = state.sent ? state.queued + 1 : 1;
    QStringList queuedIds;
    for (int number = firstQueued; number <= state.stored; ++number) {
        queuedIds << numbered(number).mainId;
    }
    EXPECT_EQ(
        SqliteReadBack::lines(sendtmp, QStringLiteral("SELECT mainid FROM record ORDER BY rowid")),
        queuedIds);

    const QStringList texts = prompter.texts();
    const int lateRows = state.stored - state.inWorkbook;
    EXPECT_EQ(
        texts.contains(
            QStringLiteral("Excel文件“line.xlsx”补写了 %1 条它缺少的测试纪录。").arg(lateRows)),
        lateRows > 0)
        << texts.join('\n').toStdString();
    const int lateQueued = state.stored - state.queued;
    EXPECT_EQ(texts.contains(QStringLiteral("%1 条已保存但没有放入待发送队列的测试纪录已补入队列。")
                                 .arg(lateQueued)),
              lateQueued > 0)
        << texts.join('\n').toStdString();

    // A second start finds nothing missing.
    prompter.shown.clear();
    restart();
    EXPECT_EQ(workbookProducts(), productNumbers(1, state.stored));
    EXPECT_EQ(SqliteReadBack::lines(sendtmp, QStringLiteral("SELECT count(*) FROM record")),
              QStringList{QString::number(queuedIds.size())});
    EXPECT_FALSE(prompter.texts().join('\n').contains(QStringLiteral("补")))
        << prompter.texts().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    States, CatchUpAfterAStop,
    testing::Values(Interrupted{"RecordWithoutItsWorkbookRow", 3, 2, 3, false, false},
                    Interrupted{"RecordWithoutItsQueueRow", 3, 3, 2, false, false},
                    Interrupted{"QueuedRowsAlreadySent", 3, 3, 3, true, false},
                    Interrupted{"SentThenStoppedBeforeTheNextWasQueued", 3, 3, 2, true, false},
                    Interrupted{"WorkbookSavedElsewhereWithItsLastRow", 3, 3, 3, false, true},
                    Interrupted{"WorkbookSavedElsewhereWithoutItsLastRow", 3, 2, 3, false, true},
                    Interrupted{"SeveralRecordsMissingEverywhere", 5, 1, 2, false, false},
                    Interrupted{"NoWorkbookYet", 2, 0, 2, false, false}),
    [](const testing::TestParamInfo<Interrupted>& info) { return std::string(info.param.name); });
