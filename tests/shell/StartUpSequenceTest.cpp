/*
 * Runs StartUpSequence over a real data folder, with pseudo-terminals for the tester and scanner,
 * a fake FTP client and a recording prompter, then checks which steps took effect and what was
 * told. The fixture's members are declared so that each exists before the members built from it,
 * ending with the sequence itself. The constructor turns the sequence's signals into lists the
 * tests compare. Failed steps are told together in one warning, in step order, while steps that do
 * not depend on a failure still run.
 */
#include "shell/StartUpSequence.h"

#include "FakeFtpClient.h"
#include "common/AppState.h"
#include "platform/OrderedJobRunner.h"
#include "records/EndOfTestPipeline.h"
#include "records/RecordFileStore.h"
#include "records/RecordSaving.h"
#include "records/WorkbookExporter.h"
#include "shell/InformationNotes.h"
#include "shell/RunDatabases.h"
#include "shell/SerialLines.h"
#include "support/PseudoTerminal.h"
#include "support/RecordingPrompter.h"
#include "support/ShippedAppDir.h"
#include "tester/ParameterSummary.h"
#include "tester/ResultBoard.h"
#include "tester/TestRun.h"
#include "testinfo/ProductNumbering.h"
#include "transfer/PendingQueue.h"

#include <QDate>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Used wherever a port must fail to open.
const QString kAbsentDevice = QStringLiteral("/dev/no-such-device");

// A fresh data folder whose tester port (Com1) and scanner port (Com2) are pseudo-terminals,
// unless a test names another device for them, and what the start-up announces to a window.
class StartUpSequenceTest : public testing::Test {
protected:
    // The end-of-test pipeline saves, exports to the workbook, then queues for transfer, in that
    // order. Each signal lambda only appends, so every list holds all emissions in order.
    StartUpSequenceTest() {
        app.AppDir = appDir.path();
        pipeline.setSteps({&saving, &exporter, &queue});
        writeConfig();
        QObject::connect(&sequence, &StartUpSequence::startWayChanged,
                         [this](int way) { startWays.append(way); });
        QObject::connect(&sequence, &StartUpSequence::parameterSummaryChanged,
                         [this](const ParameterSummary& s) { headings.append(s.heading()); });
        QObject::connect(&sequence, &StartUpSequence::transferSwitched,
                         [this](bool on) { transfer.append(on); });
        QObject::connect(&lines, &SerialLines::testerLineReady, [this] { ++testerLinesReady; });
    }

    // An empty com1 or com2 falls back to the fixture's pseudo-terminal; moreSystem is placed
    // inside [system], before the [ports] section.
    void writeConfig(const QString& moreSystem = QString(), const QString& com1 = QString(),
                     const QString& com2 = QString()) {
        appDir.writeConfig(QStringLiteral("[system]\r\nScannersType=0\r\n%1[ports]\r\nCom1=%2\r\n"
                                          "Com2=%3\r\n")
                               .arg(moreSystem, com1.isEmpty() ? tester.devicePath() : com1,
                                    com2.isEmpty() ? scanner.devicePath() : com2)
                               .toLocal8Bit());
    }

    // Autosave on at the last exit, into a record file of this folder, and numbering on.
    QString autosaveAndNumbering() const {
        // savepath lies inside this folder, so autosave has a path to use; the last test passes
        // autosave without a savepath to make that step fail.
        return QStringLiteral("autosave=1\r\nsavepath=%1\r\nautoadd=1\r\n")
            .arg(appDir.file(QStringLiteral("shift.mdb")));
    }

    // The told failures are the lines of the first message shown; the list is empty when nothing
    // was shown.
    QStringList toldLines() const {
        return prompter.shown.isEmpty() ? QStringList()
                                        : prompter.shown[0].text.split(QLatin1Char('\n'));
    }

    ShippedAppDir appDir;
    PseudoTerminal tester;
    PseudoTerminal scanner;
    RecordingPrompter prompter;
    AppState app;
    RunDatabases databases;
    InformationNotes notes;
    SerialLines lines{app, databases.softSet};
    ResultBoard board;
    // The run is given the lines' two ports, so lines must be declared before it.
    TestRun run{app, board, lines.comTest(), lines.comSNo()};
    OrderedJobRunner endOfTest;
    EndOfTestPipeline pipeline{endOfTest};
    WorkbookExporter exporter{appDir.file(QStringLiteral("record.xlsx")), endOfTest};
    RecordSaving saving{app, prompter, pipeline, endOfTest, std::make_shared<RecordFileStore>()};
    FakeFtpClient ftp;
    FtpServer ftpServer{QStringLiteral("127.0.0.1"), 21,    QStringLiteral("station"),
                        QStringLiteral("pw"),        false, QString()};
    // The queue obtains the server through a callback that returns the fixture's ftpServer when it
    // is called.
    PendingQueue queue{app, endOfTest, ftp, prompter, [this] { return ftpServer; }};
    ProductNumbering numbering;
    // Declared after every member it is given.
    StartUpSequence sequence{app,    databases, notes, lines, board.TestSlots,
                             saving, numbering, run,   queue, prompter};

    QList<int> startWays;
    QStringList headings;
    QList<bool> transfer;
    int testerLinesReady = 0;
};

} // namespace

// With transfer and automatic sending stored on, one run opens the queue, fills the notes,
// announces start way 3 and one heading, and opens the tester line once. It also switches transfer
// on and makes exactly one FTP call, which is not an upload.
TEST_F(StartUpSequenceTest, OnTheShippedSettingsEveryStepRunsAndNothingIsTold) {
    appDir.storeSoftSet(SoftSetField::FTPen, true);
    appDir.storeSoftSet(SoftSetField::AutoSend, true);
    sequence.run();
    EXPECT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();

    EXPECT_TRUE(queue.isOpen());
    EXPECT_EQ(notes.note(1), QStringLiteral("示例电器有限公司"));
    EXPECT_EQ(notes.note(InformationNotes::kProductNo), QStringLiteral("P0001"));
    EXPECT_EQ(notes.note(InformationNotes::kTestDate),
              QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(startWays, QList<int>{3});
    EXPECT_EQ(app.STARTway, 3);
    EXPECT_EQ(headings, QStringList{QStringLiteral("第1组  频率50Hz  遇不合格项继续")});
    EXPECT_EQ(board.TestSlots[2].ParamSecond, QStringLiteral("20.50mA "))
        << "the slots carry the set values of the summary shown";
    EXPECT_EQ(testerLinesReady, 1);
    EXPECT_EQ(transfer, QList<bool>{true});
    EXPECT_TRUE(app.AutoSend);
    EXPECT_TRUE(run.NewProductPending());
    ASSERT_EQ(ftp.calls().size(), 1) << "the connection test";
    EXPECT_FALSE(ftp.calls()[0].isUpload);
    EXPECT_EQ(queue.SendState(), SendTest);
}

// A test the tester runs while the start-up goes on is numbered as any other: the numbering is
// set up, and a new product due, before the tester line opens.
TEST_F(StartUpSequenceTest, TheNumberingIsReadyBeforeTheTesterLineOpens) {
    // The check runs inside the tester-line signal, so it sees the numbering and the pending
    // product as they are when the line opens. Clearing the pending flag beforehand proves that
    // the sequence set it again.
    writeConfig(autosaveAndNumbering());
    bool numberingReady = false;
    QObject::connect(&lines, &SerialLines::testerLineReady, [this, &numberingReady] {
        numberingReady = numbering.AutoNumbering() && run.NewProductPending();
    });
    run.setNewProductPending(false);
    sequence.run();
    ASSERT_EQ(testerLinesReady, 1);
    EXPECT_TRUE(numberingReady);
}

// The test's answer comes after the start-up: a server out of reach is told in its own message
// and turns automatic sending off for the run, leaving the stored setting as it was.
TEST_F(StartUpSequenceTest, AnFtpServerOutOfReachTurnsAutomaticSendingOff) {
    appDir.storeSoftSet(SoftSetField::FTPen, true);
    appDir.storeSoftSet(SoftSetField::AutoSend, true);
    const QString storedAutoSend = appDir.storedSoftSet(SoftSetField::AutoSend);
    sequence.run();
    ASSERT_TRUE(prompter.shown.isEmpty());
    // The oldest call is the connection test. Answering it with no connection happens after run()
    // has returned, so its message is separate from the start-up report.
    ASSERT_TRUE(ftp.finishOldest(FtpOutcome::NoConnection));
    EXPECT_EQ(prompter.texts(),
              QStringList{QStringLiteral("FTP连接失败，请检查网络连接或FTP设置！")});
    EXPECT_FALSE(app.AutoSend);
    EXPECT_FALSE(queue.sendEnabled());
    // Only the run's flag and the queue change; the stored AutoSend value must equal the one read
    // before run().
    EXPECT_EQ(appDir.storedSoftSet(SoftSetField::AutoSend), storedAutoSend);
}

// With transfer off no FTP call is made, transfer is announced off once, and the queue stays idle.
TEST_F(StartUpSequenceTest, TransferOffTestsNoConnection) {
    appDir.storeSoftSet(SoftSetField::FTPen, false);
    sequence.run();
    EXPECT_TRUE(ftp.calls().isEmpty());
    EXPECT_EQ(transfer, QList<bool>{false});
    EXPECT_EQ(queue.SendState(), SendIdle);
}

// Without the settings the lines, the numbering and remote transfer cannot be set up; the
// pending queue and autosave can.
TEST_F(StartUpSequenceTest, MissingSettingsCostOnlyWhatDependsOnThem) {
    // Deleting the settings database leaves exactly one failure line. Steps that read the settings
    // send no signals and leave their state at defaults, while autosave, which comes from the
    // config, still turns on.
    QFile::remove(appDir.file(QStringLiteral("sysset.mdb")));
    writeConfig(autosaveAndNumbering());
    sequence.run();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("系统信息"));
    EXPECT_EQ(prompter.shown[0].icon, PromptIcon::Warning);
    EXPECT_EQ(toldLines().size(), 1) << prompter.shown[0].text.toStdString();

    EXPECT_FALSE(databases.softSet);
    EXPECT_TRUE(queue.isOpen());
    EXPECT_TRUE(startWays.isEmpty());
    EXPECT_TRUE(headings.isEmpty());
    EXPECT_EQ(testerLinesReady, 0);
    EXPECT_FALSE(lines.comSNo().PortOpen());
    EXPECT_TRUE(saving.autosaveOn());
    EXPECT_FALSE(numbering.AutoNumbering());
    EXPECT_EQ(transfer, QList<bool>{false});
    EXPECT_TRUE(run.NewProductPending());
}

// With the bar code on and the scanner on an absent device, only the Com2 failure is told. The
// tester line still opens once, and autosave and numbering still come on.
TEST_F(StartUpSequenceTest, AMissingScannerCostsOnlyTheScanner) {
    appDir.storeSoftSet(SoftSetField::BarCode, true);
    writeConfig(autosaveAndNumbering(), QString(), kAbsentDevice);
    sequence.run();
    ASSERT_EQ(toldLines().size(), 1);
    EXPECT_TRUE(toldLines()[0].contains(QStringLiteral("Com2")));
    EXPECT_EQ(testerLinesReady, 1);
    EXPECT_TRUE(saving.autosaveOn());
    EXPECT_TRUE(numbering.AutoNumbering());
}

// The mirror case: with the tester on the absent device there is one Com1 line and no ready
// signal, but the scanner line opens.
TEST_F(StartUpSequenceTest, AnAbsentTesterLineCostsOnlyTheTesterLine) {
    appDir.storeSoftSet(SoftSetField::BarCode, true);
    writeConfig(autosaveAndNumbering(), kAbsentDevice);
    sequence.run();
    ASSERT_EQ(toldLines().size(), 1);
    EXPECT_TRUE(toldLines()[0].contains(QStringLiteral("Com1")));
    EXPECT_EQ(testerLinesReady, 0);
    EXPECT_TRUE(lines.comSNo().PortOpen());
    EXPECT_TRUE(saving.autosaveOn());
    EXPECT_TRUE(numbering.AutoNumbering());
}

// With both ports absent and autosave on but no savepath, there are three failures, told as Com1,
// then Com2, then the empty path, in the order the steps run.
TEST_F(StartUpSequenceTest, EveryFailureIsToldInOneMessageInTheOrderOfTheSteps) {
    appDir.storeSoftSet(SoftSetField::BarCode, true);
    writeConfig(QStringLiteral("autosave=1\r\n"), kAbsentDevice, kAbsentDevice);
    sequence.run();
    ASSERT_EQ(prompter.shown.size(), 1);
    const QStringList told = toldLines();
    ASSERT_EQ(told.size(), 3) << prompter.shown[0].text.toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("Com1")));
    EXPECT_TRUE(told[1].contains(QStringLiteral("Com2")));
    EXPECT_EQ(told[2], QStringLiteral("自动保存的文件路径为空。"));
}
