/*
 * Runs the end-of-test pipeline (record save, a hook step, workbook export, pending queue) over
 * three small disks and breaks one of them while the second of three tests ends. The
 * StorageFailure fixture wires the real RecordSaving, WorkbookExporter and PendingQueue to a
 * FakeFtpClient and one OrderedJobRunner. settle() pumps events until the worker is idle and every
 * fake upload has finished. Messages from the pipeline, saving and exporter signals are collected
 * in told and joined with the prompter's texts. Each case then checks what the operator was told
 * and reads back the record file, the workbook, the pending queue and the fake uploads.
 */
#include "FakeFtpClient.h"
#include "SpreadsheetClient.h"
#include "TestFixtures.h"

#include "common/AppState.h"
#include "common/CodePage936.h"
#include "platform/OrderedJobRunner.h"
#include "records/EndOfTestPipeline.h"
#include "records/RecordFileStore.h"
#include "records/RecordSaving.h"
#include "records/RecordWriter.h"
#include "records/WorkbookExporter.h"
#include "support/BuiltFiles.h"
#include "support/EventPump.h"
#include "support/RecordingPrompter.h"
#include "support/ShippedAppDir.h"
#include "support/SmallDisk.h"
#include "support/SqliteReadBack.h"
#include "transfer/PendingQueue.h"
#include "transfer/TransferFiles.h"
#include "transfer/TransferKey.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Number 2 gives product "P002" and time "10:00:02", so every record differs in both fields and
// their order can be checked.
TestRecord numbered(int number) {
    TestRecord test = finishedTest();
    test.productNo = QStringLiteral("P%1").arg(number, 3, 10, QLatin1Char('0'));
    test.testTime = QStringLiteral("10:00:%1").arg(number, 2, 10, QLatin1Char('0'));
    return keyed(test);
}

// The order of the numbers is kept, because the checks compare ordered lists such as products({1,
// 3, 2}).
QStringList products(std::initializer_list<int> numbers) {
    QStringList list;
    for (const int number : numbers) {
        list << numbered(number).productNo;
    }
    return list;
}

// A step right after the record write that does, once, what the test asks of it.
class AfterWrite : public EndOfTestStep {
public:
    QString stepName() const override { return QStringLiteral("after the write"); }
    // std::exchange empties once before the action runs, so it fires for a single test and later
    // tests pass through this step doing nothing.
    Work forTest(const FinishedTest&) override {
        return [this](FinishedTest&) {
            if (const std::function<void()> act = std::exchange(once, {})) {
                act();
            }
            return Outcome();
        };
    }

    // Set by the test before the test it should act on; it stays empty otherwise.
    std::function<void()> once;
};

enum class Output { RecordFile, Workbook, PendingQueue, TransferFiles };
enum class Fault { Full, ReadOnly };

// One row per output and fault; an empty caughtUp means no message is expected once storage is
// back.
struct StorageCase {
    const char* name;
    Output output;
    Fault fault;
    // The start of what the operator is told when the second test meets the fault.
    const char* told;
    // Where the record of the second test is kept meanwhile.
    bool inRecordFile;
    // True when the second record is in sendtmp.mdb or was uploaded.
    bool queued;
    // What the operator is told when an output takes the record late; empty for none.
    const char* caughtUp;
};

// The outputs of the end of a test on disks of their own: the record file and its workbook on
// one, the data folder (templates, transfer files) on another, and sendtmp.mdb, reached through
// a link from the data folder, on a third. Autosave and remote transfer are on.
class StorageFailure : public testing::TestWithParam<StorageCase> {
protected:
    // A SmallDisk that reports a reason for being unavailable skips the case instead of failing
    // it.
    void SetUp() override {
        for (const SmallDisk* disk : {&recordDisk, &appDisk, &queueDisk}) {
            if (!disk->absence().isEmpty()) {
                GTEST_SKIP() << disk->absence().toStdString();
            }
        }
        for (const char* name : {"record.mdb", "record.xlsx"}) {
            ASSERT_TRUE(QFile::copy(shipped.file(QLatin1String(name)),
                                    appDisk.path() + QLatin1String(name)));
        }
        ASSERT_TRUE(QFile::copy(shipped.file(QStringLiteral("sendtmp.mdb")), queueFile()));
        // The link lets the queue, opened through the data folder, write to the queue disk, so
        // that disk can be broken on its own.
        ASSERT_TRUE(QFile::link(queueFile(), appDisk.path() + QStringLiteral("sendtmp.mdb")));
        app.AppDir = appDisk.path();
        app.FTPen = true;
        // Only the transfer-files cases upload as each test ends; in the other cases every record
        // waits in the queue.
        app.AutoSend = GetParam().output == Output::TransferFiles;
        // afterWrite sits between saving and the exporter, so the workbook cases can break the
        // shared disk after the record is stored.
        pipeline.setSteps({&saving, &afterWrite, &exporter, &queue});
        QObject::connect(&pipeline, &EndOfTestPipeline::stepFailed,
                         [this](const QString& text) { told << text; });
        QObject::connect(&saving, &RecordSaving::failed,
                         [this](const QString& text) { told << text; });
        for (auto signal : {&WorkbookExporter::failed, &WorkbookExporter::caughtUp}) {
            QObject::connect(&exporter, signal, [this](const QString& text) { told << text; });
        }
        queue.open();
        queue.switchTransfer(true);
        settle();
        // The prompter answers the file question raised by toggling autosave with the record file
        // on the record disk.
        prompter.fileAnswers = {recordFile()};
        saving.toggleAutosave();
        settle();
        ASSERT_TRUE(saving.autosaveOn()) << everythingTold().join(QLatin1Char('\n')).toStdString();
    }

    // Every job of the worker done, every outcome told and every upload ended as sent.
    void settle() {
        // Finishing uploads inside the loop also finishes those started by earlier completions;
        // the wait ends with a failure after 20 s.
        ASSERT_TRUE(pumpEventsUntil(
            [&] {
                QCoreApplication::processEvents();
                while (client.finishOldest(FtpOutcome::Completed)) {
                    QCoreApplication::processEvents();
                }
                return !worker.busy() && client.open().isEmpty();
            },
            20s));
    }

    void testEnded(int number) {
        // Settling right away means every step for this test has run before any check.
        saving.testEnded(numbered(number));
        settle();
    }

    QStringList everythingTold() const { return told + prompter.texts(); }
    QString recordFile() const { return recordDisk.path() + QStringLiteral("line.mdb"); }
    QString queueFile() const { return queueDisk.path() + QStringLiteral("sendtmp.mdb"); }
    QStringList inRecordFile() const {
        return SqliteReadBack::lines(recordFile(), QStringLiteral("SELECT productno FROM record"));
    }
    QStringList inQueue() const {
        return SqliteReadBack::lines(queueFile(), QStringLiteral("SELECT productno FROM record"));
    }
    // The shipped workbook's row count gives the number of heading rows to skip; field 3 of each
    // '|'-joined row holds the product number.
    QStringList inWorkbook() const {
        const qsizetype headings =
            SpreadsheetClient::rows(BuiltFiles::shipped(QStringLiteral("record.xlsx"))).size();
        QStringList found;
        const QStringList rows =
            SpreadsheetClient::rows(recordDisk.path() + QStringLiteral("line.xlsx"));
        for (qsizetype row = headings; row < rows.size(); ++row) {
            found << rows[row].split('|').value(3);
        }
        return found;
    }
    // Product numbers of the upload calls, in the order the fake client received them.
    QStringList sent() const {
        QStringList found;
        for (const FakeFtpClient::Call& call : client.calls()) {
            if (call.isUpload) {
                found << call.productNos();
            }
        }
        return found;
    }

    SmallDisk recordDisk;
    SmallDisk appDisk;
    SmallDisk queueDisk;
    ShippedAppDir shipped;
    AppState app;
    RecordingPrompter prompter;
    FakeFtpClient client;
    OrderedJobRunner worker;
    // Members are built in declaration order, so the disks, worker and prompter exist before the
    // pipeline, exporter, saving and queue that take them.
    EndOfTestPipeline pipeline{worker};
    WorkbookExporter exporter{appDisk.path() + QStringLiteral("record.xlsx"), worker};
    RecordSaving saving{app, prompter, pipeline, worker, std::make_shared<RecordFileStore>()};
    AfterWrite afterWrite;
    PendingQueue queue{app, worker, client, prompter, [] {
                           return FtpServer{
                               QStringLiteral("127.0.0.1"), 2121,  QStringLiteral("station"),
                               QStringLiteral("pw"),        false, QString()};
                       }};
    QStringList told;
};

// The record file and its workbook are both on the record disk.
SmallDisk& diskOf(Output output, SmallDisk& recordDisk, SmallDisk& appDisk, SmallDisk& queueDisk) {
    switch (output) {
    case Output::RecordFile:
    case Output::Workbook:
        return recordDisk;
    case Output::PendingQueue:
        return queueDisk;
    case Output::TransferFiles:
        return appDisk;
    }
    return appDisk;
}

} // namespace

// The second of three tests meets the fault at one output: the operator is told, the record is
// kept wherever it could be stored, and once the storage is back the outputs catch up with the
// record file, each record once.
TEST_P(StorageFailure, TheOperatorIsToldAndTheOutputsCatchUpOnceTheStorageIsBack) {
    const StorageCase c = GetParam();
    SmallDisk& disk = diskOf(c.output, recordDisk, appDisk, queueDisk);
    // The first test passes through every output and sets the baseline: nothing may be told.
    testEnded(1);
    ASSERT_TRUE(everythingTold().isEmpty()) << everythingTold().join('\n').toStdString();

    const auto breakIt = [&] {
        if (c.fault == Fault::Full) {
            disk.fill();
        } else {
            ASSERT_TRUE(disk.setReadOnly(true));
        }
    };
    // Breaking the shared disk before the test would also fail the record save, so for the
    // workbook the fault comes after the save.
    if (c.output == Output::Workbook) {
        // Right after the record is stored, before the workbook takes its row.
        afterWrite.once = breakIt;
    } else {
        breakIt();
    }
    testEnded(2);
    const QStringList toldThen = everythingTold();
    // Exactly one message for the fault, whichever part reports it.
    ASSERT_EQ(toldThen.size(), 1) << toldThen.join('\n').toStdString();
    EXPECT_TRUE(toldThen[0].startsWith(QString::fromUtf8(c.told))) << toldThen[0].toStdString();
    EXPECT_EQ(inRecordFile().contains(numbered(2).productNo), c.inRecordFile);
    EXPECT_EQ(inQueue().contains(numbered(2).productNo) || sent().contains(numbered(2).productNo),
              c.queued);

    if (c.fault == Fault::Full) {
        disk.makeRoom();
    } else {
        ASSERT_TRUE(disk.setReadOnly(false));
    }
    // The third test, on restored storage, is what triggers each output's catch-up.
    testEnded(3);
    // With uploads on, record 3 went out as it ended, so CmdSend sends the queued record 2 last:
    // the uploads come out as 1, 3, 2.
    if (c.output == Output::TransferFiles) {
        queue.CmdSend();
        settle();
    }
    // Only messages added after the fault are compared.
    const QStringList toldAfter = everythingTold().mid(toldThen.size());
    EXPECT_EQ(toldAfter, *c.caughtUp ? QStringList{QString::fromUtf8(c.caughtUp)} : QStringList())
        << toldAfter.join('\n').toStdString();

    // A record the record file missed is never added to it later, and the workbook follows the
    // record file, so both lack record 2.
    const QStringList stored = c.inRecordFile ? products({1, 2, 3}) : products({1, 3});
    EXPECT_EQ(inRecordFile(), stored);
    EXPECT_EQ(inWorkbook(), stored);
    if (c.output == Output::TransferFiles) {
        EXPECT_EQ(sent(), products({1, 3, 2}));
        EXPECT_TRUE(inQueue().isEmpty());
    } else {
        // Without uploads the queue holds all three records, with the late record 2 read back
        // before 3.
        EXPECT_EQ(inQueue(), products({1, 2, 3}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, StorageFailure,
    testing::Values(StorageCase{"RecordFileFull", Output::RecordFile, Fault::Full,
                                "测试记录保存失败", false, true, ""},
                    StorageCase{"WorkbookFull", Output::Workbook, Fault::Full, "Excel导出失败",
                                true, true, "Excel文件“line.xlsx”补写了 1 条它缺少的测试记录。"},
                    StorageCase{"PendingQueueFull", Output::PendingQueue, Fault::Full,
                                "测试记录没有存入待发送队列", true, false,
                                "1 条已保存但没有放入待发送队列的测试记录已补入队列。"},
                    StorageCase{"RecordFileReadOnly", Output::RecordFile, Fault::ReadOnly,
                                "测试记录保存失败", false, true, ""},
                    StorageCase{"WorkbookReadOnly", Output::Workbook, Fault::ReadOnly,
                                "Excel导出失败", true, true,
                                "Excel文件“line.xlsx”补写了 1 条它缺少的测试记录。"},
                    StorageCase{"PendingQueueReadOnly", Output::PendingQueue, Fault::ReadOnly,
                                "测试记录没有存入待发送队列", true, false,
                                "1 条已保存但没有放入待发送队列的测试记录已补入队列。"},
                    StorageCase{"TransferFilesFull", Output::TransferFiles, Fault::Full,
                                "数据没有发送，测试记录留在待发送队列中", true, true, ""},
                    StorageCase{"TransferFilesReadOnly", Output::TransferFiles, Fault::ReadOnly,
                                "数据没有发送，测试记录留在待发送队列中", true, true, ""}),
    [](const testing::TestParamInfo<StorageCase>& info) { return std::string(info.param.name); });
