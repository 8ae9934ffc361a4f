#include "HeldRecordStore.h"
#include "NotingStep.h"
#include "OperatorRecordStore.h"
#include "SheetReader.h"
#include "TestFixtures.h"

#include "common/AppError.h"
#include "common/AppState.h"
#include "common/CodePage936.h"
#include "platform/Database.h"
#include "platform/OrderedJobRunner.h"
#include "platform/RecordSet.h"
#include "records/EndOfTestPipeline.h"
#include "records/RecordFileStore.h"
#include "records/RecordSaving.h"
#include "records/RecordWriter.h"
#include "records/WorkbookExporter.h"
#include "settings/CIniFile.h"
#include "settings/Defaults.h"
#include "support/BuiltFiles.h"
#include "support/RecordingPrompter.h"
#include "support/ShippedAppDir.h"
#include "support/SqliteReadBack.h"
#include "support/TesterSimProcess.h"
#include "support/WithoutPermissionOverride.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Record saving on a fresh data folder with the shipped templates, the operator scripted, and
// its own end-of-test worker over the given record store.
class RecordSavingTest : public testing::Test {
protected:
    explicit RecordSavingTest(
        std::shared_ptr<RecordStore> recordStore = std::make_shared<RecordFileStore>())
        : store(std::move(recordStore)), saving{app, prompter, pipeline, worker, store} {
        app.AppDir = appDir.path();
        pipeline.setSteps({&saving, &exporter});
        QFile::copy(BuiltFiles::shipped(QStringLiteral("record.xlsx")),
                    appDir.file(QStringLiteral("record.xlsx")));
        QObject::connect(&saving, &RecordSaving::failed,
                         [this](const QString& text) { failures << text; });
    }

    // Lets the worker finish all it was given; its outcomes are told by then.
    void settle() { ASSERT_TRUE(worker.waitForIdle(QDeadlineTimer(10s)).isEmpty()); }

    qint64 rowsIn(const QString& path) {
        Database db;
        db.open(path, Defaults::databasePassword());
        return RecordSet(db, QStringLiteral("record")).RecordCount();
    }
    QString chosen(const char* name) { return appDir.file(QString::fromUtf8(name)); }

    ShippedAppDir appDir;
    AppState app;
    RecordingPrompter prompter;
    std::shared_ptr<RecordStore> store;
    OrderedJobRunner worker;
    EndOfTestPipeline pipeline{worker};
    WorkbookExporter exporter{appDir.path() + QStringLiteral("record.xlsx"), worker};
    RecordSaving saving;
    QStringList failures;
};

// The same with every record write held by the storage until the test lets it go.
class HeldWrites : public RecordSavingTest {
protected:
    HeldWrites() : HeldWrites(std::make_shared<HeldRecordStore>()) {}
    ~HeldWrites() override {
        held->gate.open();
        held->openings.open();
    }

    // The worker has started writing the `count`th record and is held there.
    bool writing(int count) { return held->gate.waitForArrivals(count, 10s); }

    std::shared_ptr<HeldRecordStore> held;

private:
    explicit HeldWrites(const std::shared_ptr<HeldRecordStore>& store)
        : RecordSavingTest(store), held(store) {}
};

} // namespace

TEST_F(RecordSavingTest, ManualSaveCreatesTheChosenFileAndRefusesTheSameKeyTwice) {
    prompter.fileAnswers = {chosen("测试纪录.mdb")};
    const TestRecord test = finishedTest();
    const QDate today(2012, 3, 15);
    saving.manualSave(test, today);
    saving.manualSave(test, today);
    settle();
    EXPECT_TRUE(saving.ManualSaveOpen());
    EXPECT_EQ(rowsIn(chosen("测试纪录.mdb")), 1);
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].text, QStringLiteral("信息已经保存过！"));
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("系统信息"));
    // A later clock gives another key and another row, without asking for a file again.
    const TestRecord later = atClock(test, QStringLiteral("09:05:08"));
    saving.manualSave(later, today);
    settle();
    EXPECT_EQ(rowsIn(chosen("测试纪录.mdb")), 2);
    const SheetReader::Rows rows = SheetReader::rows(chosen("测试纪录.xlsx"));
    EXPECT_EQ(rows[2]["F"], QStringLiteral("09:05:07"));
    EXPECT_EQ(rows[3]["F"], QStringLiteral("09:05:08"));
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
}

TEST_F(RecordSavingTest, CancelledDialogWritesNothing) {
    prompter.fileAnswers = {std::nullopt};
    saving.manualSave(finishedTest(), QDate::currentDate());
    EXPECT_FALSE(saving.ManualSaveOpen());
    saving.toggleAutosave();
    settle();
    EXPECT_FALSE(saving.autosaveOn());
    EXPECT_TRUE(store->openPath().isEmpty());
    EXPECT_TRUE(prompter.shown.isEmpty());
}

TEST_F(RecordSavingTest, AutosaveStoresEachEndedTestAndTurnsOffAgain) {
    prompter.fileAnswers = {chosen("manual.mdb"), chosen("auto.mdb")};
    saving.manualSave(finishedTest(), QDate(2012, 3, 15));
    settle();
    saving.toggleAutosave();
    settle();
    EXPECT_TRUE(saving.autosaveOn());
    EXPECT_EQ(saving.SavePath(), chosen("auto.mdb"));
    saving.testEnded(finishedTest());
    saving.testEnded(finishedTest());
    settle();
    EXPECT_EQ(rowsIn(chosen("auto.mdb")), 2);
    EXPECT_EQ(rowsIn(chosen("manual.mdb")), 1);
    EXPECT_EQ(SheetReader::rows(chosen("auto.xlsx")).size(), 3);

    saving.toggleAutosave();
    EXPECT_FALSE(saving.autosaveOn());
    EXPECT_FALSE(saving.ManualSaveOpen());
    EXPECT_EQ(saving.SavePath(), QString());
    saving.testEnded(finishedTest());
    settle();
    EXPECT_TRUE(store->openPath().isEmpty()) << "turned off, the file is let go";
    EXPECT_EQ(rowsIn(chosen("auto.mdb")), 2);
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
}

TEST_F(RecordSavingTest, LoadsaveRestoresAutosaveFromAWholeChinesePath) {
    const QString path = chosen("测试纪录 2.mdb");
    CIniFile ini;
    ini.SpecifyIni(app.configIniPath());
    ini.WriteString(QStringLiteral("system"), QStringLiteral("autosave"), QStringLiteral("1"));
    ini.WriteString(QStringLiteral("system"), QStringLiteral("savepath"), path + "   ");
    saving.loadsave();
    EXPECT_TRUE(saving.autosaveOn());
    EXPECT_EQ(saving.SavePath(), path);
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(RecordSavingTest, LoadsaveWithAutosaveOffOrWithoutAPath) {
    appDir.writeConfig("[system]\r\nautosave=0\r\nsavepath=/x.mdb\r\n");
    saving.loadsave();
    EXPECT_FALSE(saving.autosaveOn());
    appDir.writeConfig("[system]\r\nautosave=1\r\nsavepath=\r\n");
    EXPECT_THROW(saving.loadsave(), AppError);
}

// An autosave file out of reach at start-up (a share not mounted yet) is told, and autosave stays
// on with its file: the test that ends meanwhile is told as not saved, and once the file can be
// reached the next test is saved into it, without a restart.
TEST_F(RecordSavingTest, AnAutosaveFileOutOfReachAtStartUpIsUsedOnceItCanBeReached) {
    const QString share = chosen("share");
    const QString path = share + QStringLiteral("/line.mdb");
    appDir.writeConfig(
        QStringLiteral("[system]\r\nautosave=1\r\nsavepath=%1\r\n").arg(path).toLocal8Bit());
    EXPECT_THROW(saving.loadsave(), AppError);
    EXPECT_TRUE(saving.autosaveOn());
    EXPECT_EQ(saving.SavePath(), path);
    saving.testEnded(finishedTest());
    settle();
    EXPECT_EQ(failures.size(), 1);
    ASSERT_TRUE(QDir().mkpath(share));
    saving.testEnded(finishedTest());
    settle();
    EXPECT_EQ(SqliteReadBack::records(path), 1);
    EXPECT_EQ(failures.size(), 1) << failures.join('\n').toStdString();
}

// A start-up does not wait without limit for an autosave file that is slow to open: it goes on,
// the opening finishes on the worker, and a test that ended meanwhile is saved into the file.
TEST_F(HeldWrites, AStartUpGoesOnWhileTheAutosaveFileIsSlowToOpen) {
    held->holdOpenings = true;
    const QString path = chosen("slow.mdb");
    appDir.writeConfig(
        QStringLiteral("[system]\r\nautosave=1\r\nsavepath=%1\r\n").arg(path).toLocal8Bit());
    saving.loadsave();
    EXPECT_EQ(held->openings.arrivals(), 1);
    EXPECT_EQ(held->openings.departures(), 0) << "the start-up went on before the file opened";
    EXPECT_TRUE(saving.autosaveOn());
    saving.testEnded(finishedTest());
    held->openings.open();
    held->gate.open();
    settle();
    EXPECT_EQ(SqliteReadBack::records(path), 1);
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
}

// While the storage holds a record, the toggle must not switch files under it: it is refused as
// it is during an export, and works again once the worker is done.
TEST_F(HeldWrites, TheToggleIsRefusedWhileARecordIsBeingWritten) {
    prompter.fileAnswers = {chosen("auto.mdb")};
    saving.toggleAutosave();
    settle();
    saving.testEnded(finishedTest());
    ASSERT_TRUE(writing(1));
    ASSERT_TRUE(exporter.ExportBusy());
    saving.toggleAutosave();
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("系统错误：0")});
    EXPECT_TRUE(saving.autosaveOn());

    held->gate.open();
    settle();
    EXPECT_FALSE(exporter.ExportBusy());
    saving.toggleAutosave();
    EXPECT_FALSE(saving.autosaveOn());
    settle();
    EXPECT_EQ(rowsIn(chosen("auto.mdb")), 1);
}

// The repeated-save check of a second click runs after the first click's record is written, so
// a double click on a slow disk still stores one row.
TEST_F(HeldWrites, AManualSaveChecksForARepeatAfterTheSavesBeforeIt) {
    prompter.fileAnswers = {chosen("manual.mdb")};
    saving.manualSave(finishedTest(), QDate(2012, 3, 15));
    ASSERT_TRUE(writing(1));
    saving.manualSave(finishedTest(), QDate(2012, 3, 15));
    EXPECT_TRUE(prompter.shown.isEmpty());
    held->gate.open();
    settle();
    EXPECT_EQ(rowsIn(chosen("manual.mdb")), 1);
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("信息已经保存过！")});
}

TEST_F(RecordSavingTest, AMissingWorkbookTemplateKeepsTheRecordAndTellsTheOperator) {
    QFile::remove(appDir.file(QStringLiteral("record.xlsx")));
    prompter.fileAnswers = {chosen("auto.mdb")};
    saving.toggleAutosave();
    settle();
    saving.testEnded(finishedTest());
    QStringList exportFailures;
    QObject::connect(&exporter, &WorkbookExporter::failed,
                     [&](const QString& text) { exportFailures << text; });
    settle();
    EXPECT_EQ(rowsIn(chosen("auto.mdb")), 1);
    ASSERT_EQ(exportFailures.size(), 1);
    EXPECT_FALSE(exporter.ExportBusy());
}

// A record file that this program may not write would be taken and then fail every test: it is
// refused where it is chosen or restored, and the file keeps its rows. The store works with the
// operator's rights, on the worker's thread where it is used.
class ReadOnlyRecordFile : public RecordSavingTest {
protected:
    ReadOnlyRecordFile() : RecordSavingTest(std::make_shared<OperatorRecordStore>()) {}

    void SetUp() override {
        prompter.fileAnswers = {path};
        saving.toggleAutosave();
        settle();
        saving.testEnded(finishedTest());
        settle();
        saving.toggleAutosave();
        settle();
        ASSERT_EQ(rowsIn(path), 1);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser);
        prompter.shown.clear();
        bool writesReadOnlyFiles = false;
        {
            WithoutPermissionOverride asOperator;
            writesReadOnlyFiles = QFile(path).open(QIODevice::ReadWrite);
        }
        if (writesReadOnlyFiles) {
            GTEST_SKIP() << "this process can write read-only files";
        }
    }
    void TearDown() override { EXPECT_EQ(rowsIn(path), 1); }

    const QString path = chosen("auto.mdb");
    const QString refusal =
        QStringLiteral("记录文件“%1”是只读的，不能用来保存测试记录！").arg(chosen("auto.mdb"));
};

TEST_F(ReadOnlyRecordFile, IsRefusedWhenAutosaveIsTurnedOn) {
    prompter.fileAnswers = {path};
    saving.toggleAutosave();
    settle();
    saving.testEnded(finishedTest());
    settle();
    EXPECT_FALSE(saving.autosaveOn());
    EXPECT_TRUE(store->openPath().isEmpty());
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("系统信息"));
    EXPECT_EQ(prompter.shown[0].text, refusal);
    EXPECT_EQ(prompter.shown[0].icon, PromptIcon::Warning);
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    EXPECT_EQ(SheetReader::rows(chosen("auto.xlsx")).size(), 2);
}

TEST_F(ReadOnlyRecordFile, IsReportedWhenStartUpRestoresAutosave) {
    appDir.writeConfig(
        QStringLiteral("[system]\r\nautosave=1\r\nsavepath=%1\r\n").arg(path).toLocal8Bit());
    try {
        saving.loadsave();
        ADD_FAILURE() << "a read-only file was restored for autosave";
    } catch (const AppError& error) {
        EXPECT_EQ(error.description(), refusal);
    }
    EXPECT_FALSE(saving.autosaveOn());
    EXPECT_TRUE(store->openPath().isEmpty());
}

// The manual save tells the operator and asks for a file again at the next click.
TEST_F(ReadOnlyRecordFile, IsRefusedByTheManualSave) {
    prompter.fileAnswers = {path, chosen("manual.mdb")};
    saving.manualSave(finishedTest(), QDate(2012, 3, 15));
    settle();
    EXPECT_FALSE(saving.ManualSaveOpen());
    saving.manualSave(finishedTest(), QDate(2012, 3, 15));
    settle();
    EXPECT_EQ(failures, QStringList{QStringLiteral("保存失败：") + refusal});
    EXPECT_TRUE(saving.ManualSaveOpen());
    EXPECT_EQ(rowsIn(chosen("manual.mdb")), 1);
}

// A record that the writer has reported stored is in the file even when the process is killed
// the moment after.
TEST_F(RecordSavingTest, ARecordReportedStoredSurvivesAKillRightAfter) {
    const QString path = appDir.file(QStringLiteral("record.mdb"));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        Database db;
        db.open(path, Defaults::databasePassword());
        RecordSet record(db, QStringLiteral("record"));
        RecordWriter::WriteRecord(record, finishedTest());
        const char stored = 'S';
        (void)!write(ready[1], &stored, 1);
        for (;;) {
            pause();
        }
    }
    char got = 0;
    ASSERT_EQ(read(ready[0], &got, 1), 1);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    Database db;
    db.open(path, Defaults::databasePassword());
    RecordSet record(db, QStringLiteral("record"));
    ASSERT_EQ(record.RecordCount(), 1);
    record.MoveLast();
    EXPECT_EQ(record.Fields(0).toString(), finishedTest().mainId);
}

// The steps around the record write (the central outbox's) see every save, manual or not, with
// its file, and whether its record was stored: a save refused as a repeat stored nothing.
TEST_F(RecordSavingTest, TheStepsAroundTheWriteSeeEverySaveAndWhetherItStored) {
    QStringList notes;
    NotingStep before(QStringLiteral("before"), notes);
    NotingStep after(QStringLiteral("after"), notes);
    pipeline.setSteps({&before, &saving, &after, &exporter});
    prompter.fileAnswers = {chosen("manual.mdb"), chosen("auto.mdb")};
    const QDate today(2012, 3, 15);
    saving.manualSave(finishedTest(), today);
    saving.manualSave(finishedTest(), today);
    settle();
    saving.toggleAutosave();
    settle();
    saving.testEnded(finishedTest());
    settle();
    EXPECT_EQ(notes, (QStringList{
                         QStringLiteral("before manual.mdb P100 not"),
                         QStringLiteral("after manual.mdb P100 stored"),
                         QStringLiteral("before manual.mdb P100 not"),
                         QStringLiteral("after manual.mdb P100 not"),
                         QStringLiteral("before auto.mdb P100 not"),
                         QStringLiteral("after auto.mdb P100 stored"),
                     }));
    EXPECT_EQ(rowsIn(chosen("auto.mdb")), 1);
}
