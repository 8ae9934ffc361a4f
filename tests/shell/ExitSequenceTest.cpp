/*
 * Checks ExitSequence::ExitProcedure, the program's exit step, built from the parts the program
 * joins, here without a main window. The parts are settings, serial lines, a test run, record
 * saving and export on one ordered end-of-test runner, and product numbering. A running test makes
 * the exit refuse with a notice; otherwise it asks for confirmation. Once confirmed, it stores the
 * next product number into SoftSet and autosave with its path into config.ini. A failure to store
 * either is shown as a warning, and the exit still returns true. startWith must run first, since
 * it opens the settings and tester line the members use.
 */
#include "shell/ExitSequence.h"

#include "common/AppState.h"
#include "platform/Database.h"
#include "platform/OrderedJobRunner.h"
#include "records/EndOfTestPipeline.h"
#include "records/RecordFileStore.h"
#include "records/RecordSaving.h"
#include "records/WorkbookExporter.h"
#include "settings/Defaults.h"
#include "shell/ProductNumberStore.h"
#include "shell/SerialLines.h"
#include "support/PseudoTerminal.h"
#include "support/RecordingPrompter.h"
#include "support/ShippedAppDir.h"
#include "support/WithoutPermissionOverride.h"
#include "tester/ResultBoard.h"
#include "tester/TestRun.h"
#include "testinfo/ProductNumbering.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// A run started without a main window: settings read, the tester line on a pseudo-terminal,
// numbering on from P0001 and autosave as config.ini has it.
class ExitSequenceTest : public testing::Test {
protected:
    // AppDir is set before startWith, which reaches config.ini through app.configIniPath().
    // setSteps gives the pipeline saving first, then export.
    ExitSequenceTest() {
        app.AppDir = appDir.path();
        pipeline.setSteps({&saving, &exporter});
    }

    void startWith(const QString& moreSystem) {
        // autoadd=1 turns numbering on; moreSystem lets a test add lines to [system] before the
        // ports section.
        appDir.writeConfig(QStringLiteral("[system]\r\nautoadd=1\r\n%1[ports]\r\nCom1=%2\r\n")
                               .arg(moreSystem, tester.devicePath())
                               .toLocal8Bit());
        settingsDb.open(appDir.file(QStringLiteral("sysset.mdb")), Defaults::databasePassword());
        // SoftSet can be built only once the database is open, hence the optional. SerialLines and
        // ProductNumberStore hold that optional, so they see it once it is filled.
        softSet.emplace(settingsDb);
        lines.openTesterLine();
        // loadsave takes autosave and savepath from the config.ini just written, as the last
        // test's autosaveOn check shows.
        saving.loadsave();
        // Numbering starts from P0001, with config.ini as written above.
        numbering.startUpSetUp(app.configIniPath(), QStringLiteral("P0001"));
    }

    ShippedAppDir appDir;
    PseudoTerminal tester;
    RecordingPrompter prompter;
    AppState app;
    Database settingsDb;
    std::optional<SoftSet> softSet;
    SerialLines lines{app, softSet};
    ResultBoard board;
    TestRun run{app, board, lines.comTest(), lines.comSNo()};
    OrderedJobRunner endOfTest;
    // Members are built in declaration order, so each part exists before the parts that take it.
    EndOfTestPipeline pipeline{endOfTest};
    WorkbookExporter exporter{appDir.file(QStringLiteral("record.xlsx")), endOfTest};
    RecordSaving saving{app, prompter, pipeline, endOfTest, std::make_shared<RecordFileStore>()};
    ProductNumbering numbering;
    ProductNumberStore productNumbers{numbering, softSet, endOfTest,
                                      appDir.file(QStringLiteral("sysset.mdb"))};
    ExitSequence exit{app, run, saving, productNumbers, endOfTest, prompter};
};

} // namespace

TEST_F(ExitSequenceTest, IsRefusedWhileATestRunsAndAsksOtherwise) {
    startWith(QString());
    // One advance makes P0002 the next number, which only a confirmed exit stores.
    numbering.advance();
    run.Start();
    // A running test refuses the exit after one information notice with only an Ok button.
    EXPECT_FALSE(exit.ExitProcedure());
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("系统信息"));
    EXPECT_EQ(prompter.shown[0].text, QStringLiteral("系统正在测试，请停止后退出！"));
    EXPECT_EQ(prompter.shown[0].icon, PromptIcon::Information);
    EXPECT_EQ(prompter.shown[0].buttons, PromptButtons::Ok);

    run.Stop();
    // The cancelled confirmation stores nothing: autosave stays absent from config.ini, and
    // ProductNo keeps P0001.
    prompter.answers = {PromptAnswer::Cancel};
    EXPECT_FALSE(exit.ExitProcedure());
    EXPECT_EQ(prompter.shown.last().text, QStringLiteral("确定要退出测试系统吗？"));
    EXPECT_EQ(prompter.shown.last().icon, PromptIcon::Warning);
    EXPECT_EQ(prompter.shown.last().buttons, PromptButtons::OkCancel);
    EXPECT_TRUE(appDir.configValue("autosave").isEmpty());
    EXPECT_EQ(appDir.storedSoftSet(SoftSetField::ProductNo), QStringLiteral("P0001"));

    // Confirmed, the exit has shown its third prompt and stores autosave as 0 and the next number,
    // P0002.
    EXPECT_TRUE(exit.ExitProcedure());
    EXPECT_EQ(prompter.shown.size(), 3);
    EXPECT_EQ(appDir.configValue("autosave"), QStringLiteral("0"));
    EXPECT_EQ(appDir.storedSoftSet(SoftSetField::ProductNo), QStringLiteral("P0002"));
}

// Autosave turned on just before the exit is on once the worker has opened its file; the exit
// waits for that before it stores autosave, so it is stored on, with its path.
TEST_F(ExitSequenceTest, AutosaveTurnedOnJustBeforeTheExitIsStoredAsItEndsUp) {
    startWith(QString());
    const QString path = appDir.file(QStringLiteral("shift.mdb"));
    // The queued file answer is the record file the toggle turns autosave on with.
    prompter.fileAnswers = {path};
    saving.toggleAutosave();
    EXPECT_TRUE(exit.ExitProcedure());
    EXPECT_TRUE(saving.autosaveOn());
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("确定要退出测试系统吗？")});
    EXPECT_EQ(appDir.configValue("autosave"), QStringLiteral("1"));
    EXPECT_EQ(appDir.configValue("savepath"), path);
}

TEST_F(ExitSequenceTest, ANextNumberThatCannotBeStoredIsToldAndTheExitGoesOn) {
    startWith(QString());
    numbering.advance();
    // Storing into sysset.mdb now fails, so the next number cannot be kept.
    appDir.refuseSoftSetChanges();
    EXPECT_TRUE(exit.ExitProcedure());
    // The confirmation plus one warning that names the unstored P0002.
    ASSERT_EQ(prompter.shown.size(), 2) << prompter.texts().join('\n').toStdString();
    EXPECT_EQ(prompter.shown[1].title, QStringLiteral("系统信息"));
    EXPECT_EQ(prompter.shown[1].icon, PromptIcon::Warning);
    EXPECT_TRUE(prompter.shown[1].text.contains(QStringLiteral("P0002")));
    EXPECT_EQ(appDir.storedSoftSet(SoftSetField::ProductNo), QStringLiteral("P0001"));
    // The failed number store does not stop the later autosave store.
    EXPECT_EQ(appDir.configValue("autosave"), QStringLiteral("0"));
}

// Autosave on is stored with its path; neither can be stored into a folder that became
// read-only, which is told, and the program still ends.
TEST_F(ExitSequenceTest, AConfigFileThatCannotBeWrittenIsToldAndTheExitGoesOn) {
    startWith(QStringLiteral("autosave=1\r\nsavepath=%1\r\n")
                  .arg(appDir.file(QStringLiteral("shift.mdb"))));
    ASSERT_TRUE(saving.autosaveOn());
    const QFile::Permissions writable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // With the folder read-only, config.ini cannot be written. Every way out below makes the
    // folder writable again so the temporary folder can be removed.
    QFile::setPermissions(appDir.path(), QFile::ReadOwner | QFile::ExeOwner);
    bool approved = false;
    {
        // The probe shows whether this process writes into read-only folders anyway; if so, the
        // check would mean nothing and the test is skipped.
        WithoutPermissionOverride asUser;
        QFile probe(appDir.file(QStringLiteral("probe")));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            QFile::setPermissions(appDir.path(), writable);
            GTEST_SKIP() << "this process can write into read-only folders";
        }
        // The exit runs inside the scope, so its write is attempted under the same permissions as
        // the probe.
        approved = exit.ExitProcedure();
    }
    // Made writable again before any assertion can end the test.
    QFile::setPermissions(appDir.path(), writable);
    EXPECT_TRUE(approved);
    ASSERT_EQ(prompter.shown.size(), 2) << prompter.texts().join('\n').toStdString();
    EXPECT_EQ(prompter.shown[1].title, QStringLiteral("系统信息"));
    EXPECT_EQ(prompter.shown[1].icon, PromptIcon::Warning);
    // The warning names the file and both keys that could not be stored.
    EXPECT_TRUE(prompter.shown[1].text.contains(QStringLiteral("config.ini")));
    EXPECT_TRUE(prompter.shown[1].text.contains(QStringLiteral("savepath")));
    EXPECT_TRUE(prompter.shown[1].text.contains(QStringLiteral("autosave")));
}
