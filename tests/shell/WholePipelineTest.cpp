#include "CentralServer.h"
#include "CentralTable.h"
#include "SpreadsheetClient.h"
#include "SqliteRecordTable.h"

#include "central/CentralSettingsStore.h"
#include "platform/SecretBox.h"
#include "records/RecordFileStore.h"
#include "shell/MainController.h"
#include "shell/frmMain.h"
#include "support/BuiltFiles.h"
#include "support/EventPump.h"
#include "support/FtpServerProcess.h"
#include "support/RecordingPrompter.h"
#include "support/ShippedAppDir.h"
#include "support/SqliteReadBack.h"
#include "support/TesterSimProcess.h"

#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace std::chrono_literals;

namespace {

// Every group of the settings stops at a failed item, so that the items after it are never
// reached; changed through SQLite itself, as a settings tool would.
bool stopAtAFailedItem(const QString& sysset) {
    sqlite3* db = nullptr;
    const bool done =
        sqlite3_open(sysset.toUtf8().constData(), &db) == SQLITE_OK &&
        sqlite3_exec(db, "UPDATE paraSet SET Goon = 0", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
}

// The text report a received file holds, as the receiving side's decoder gives it.
QStringList decodedLines(const QString& receivedFile) {
    QProcess decoder;
    decoder.start(BuiltFiles::program(QStringLiteral("transfer-decode")),
                  {QStringLiteral("--utf8"), receivedFile});
    decoder.waitForFinished(30000);
    return QString::fromUtf8(decoder.readAllStandardOutput()).split(QStringLiteral("\r\n"));
}

QString shown(const StoredValue& value) {
    return value.value_or(QStringLiteral("NULL"));
}

// A cell as openpyxl gives it back: an empty one has no value at all.
QString asCell(const QString& text) {
    return text.isEmpty() ? QStringLiteral("-") : text;
}

// The real program's wiring on a fresh data folder against the simulated tester, with every
// output real: autosave into a record file and its workbook, remote transfer with automatic
// sending to a pyftpdlib server, and the central database on a PostgreSQL cluster.
class WholePipeline : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(ftp.port(), 0);
        appDir.storeSoftSet(SoftSetField::FTPen, true);
        appDir.storeSoftSet(SoftSetField::AutoSend, true);
        appDir.storeSoftSet(SoftSetField::FTPaddress, QStringLiteral("127.0.0.1"));
        appDir.storeSoftSet(SoftSetField::FTPport, QString::number(ftp.port()));
        appDir.storeSoftSet(SoftSetField::FTPuserID, ftp.userName());
        appDir.storeSoftSet(SoftSetField::FTPpassword, ftp.password());
        const QString sysset = appDir.file(QStringLiteral("sysset.mdb"));
        ASSERT_TRUE(stopAtAFailedItem(sysset));
        const QString link = appDir.file(QStringLiteral("tester.tty"));
        sim = std::make_unique<TesterSimProcess>(
            link,
            QStringList{QStringLiteral("--speed"), QStringLiteral("20"), QStringLiteral("--fail"),
                        QStringLiteral("2"), QStringLiteral("--sysset"), sysset});
        ASSERT_TRUE(sim->waitForLink(10s));
        appDir.writeConfig(QStringLiteral("[system]\r\nautosave=1\r\nsavepath=%1\r\n[ports]\r\n"
                                          "Com1=%2\r\n")
                               .arg(recordFile, link)
                               .toLocal8Bit());
        CentralSettingsStore(SecretBox(keyFile), appDir.file(QStringLiteral("config.ini")))
            .store(central.settings());
        controller = std::make_unique<MainController>(appDir.path(), window, prompter,
                                                      std::make_shared<RecordFileStore>(), keyFile);
        controller->startUp();
        ASSERT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();
    }

    // The record file's one record, read by the sqlite3 C API.
    StoredRow storedRow(const SqliteRecordTable& file, const QStringList& columns) const {
        const StoredRows rows = file.rows(columns);
        return rows.size() == 1 ? rows.begin()->second : StoredRow();
    }

    bool everyOutputHasTheTest() {
        return SqliteRecordTable(recordFile).count() == 1 && ftp.fileNames().size() == 1 &&
               SqliteReadBack::records(appDir.file(QStringLiteral("sendtmp.mdb"))) == 0 &&
               table.countsByStation()[central.settings().station] == 1 &&
               SpreadsheetClient::rows(workbook).size() == headingRows + 1 &&
               !controller->endOfTestWorker().busy();
    }

    // Where each output stands, for a failure's message.
    std::string outputs() {
        return QStringLiteral("record file %1, received files %2, queued %3, server %4, "
                              "workbook rows %5; told: %6")
            .arg(SqliteRecordTable(recordFile).count())
            .arg(ftp.fileNames().size())
            .arg(SqliteReadBack::records(appDir.file(QStringLiteral("sendtmp.mdb"))))
            .arg(table.countsByStation()[central.settings().station])
            .arg(SpreadsheetClient::rows(workbook).size() - headingRows)
            .arg(prompter.texts().join('\n'))
            .toStdString();
    }

    FtpServerProcess ftp;
    CentralServer central;
    CentralTable table{central.settings()};
    ShippedAppDir appDir;
    QTemporaryDir keyDir;
    const QString keyFile = keyDir.filePath(QStringLiteral("installation.key"));
    const QString recordFile = appDir.file(QStringLiteral("line.mdb"));
    const QString workbook = appDir.file(QStringLiteral("line.xlsx"));
    const qsizetype headingRows =
        SpreadsheetClient::rows(BuiltFiles::shipped(QStringLiteral("record.xlsx"))).size();
    frmMain window;
    RecordingPrompter prompter;
    std::unique_ptr<TesterSimProcess> sim;
    std::unique_ptr<MainController> controller;
};

} // namespace

// One test that fails its insulation item and stops there reaches every output once, and each
// holds the same test: the server every column of the record file's row, the workbook and the
// received transfer file the same header values, readings and verdicts, the items never reached
// reading "未测" in the workbook and the transfer file keeping its two words.
TEST_F(WholePipeline, EveryOutputHoldsTheSameTestFieldByField) {
    window.cmdGo()->click();
    ASSERT_TRUE(pumpEventsUntil([&] { return everyOutputHasTheTest(); }, 60s)) << outputs();
    ASSERT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();

    const SqliteRecordTable file(recordFile);
    const QStringList columns = file.columns();
    const StoredRow stored = storedRow(file, columns);
    ASSERT_EQ(stored.size(), columns.size());
    const auto value = [&](const char* column) {
        return shown(stored.value(columns.indexOf(QString::fromUtf8(column))));
    };
    const auto cell = [&](const char* column) { return asCell(value(column)); };
    ASSERT_EQ(value("allpass"), QStringLiteral("0"));
    ASSERT_EQ((QStringList{value("pass1"), value("pass2"), value("pass3"), value("measured3")}),
              (QStringList{"1", "0", "0", ""}))
        << "the ground bond passed, the insulation failed, the withstand was never reached";

    const StoredRows sent = table.rowsOf(central.settings().station, columns, file.truthColumns());
    ASSERT_EQ(sent.size(), 1u);
    for (int column = 0; column < columns.size(); ++column) {
        EXPECT_EQ(shown(sent.begin()->second.value(column)), shown(stored.value(column)))
            << "server, " << columns[column].toStdString();
    }

    const QStringList row = SpreadsheetClient::rows(workbook).value(headingRows).split('|');
    const QStringList header = {
        cell("productname"), cell("producttype"), cell("productbarcode"), cell("productno"),
        cell("testdate"),    cell("testtime"),    cell("testname"),       QStringLiteral("不合格")};
    EXPECT_EQ(row.mid(0, 8), header) << "workbook header";
    const QStringList marks = {"√", "×", "未测", "未测", "未测", "未测"};
    for (int slot = 0; slot < 6; ++slot) {
        const QString n = QString::number(slot + 1);
        const auto item = [&](const QString& name) {
            return asCell(shown(stored.value(columns.indexOf(name + n))));
        };
        EXPECT_EQ(row.mid(9 + 4 * slot, 3),
                  (QStringList{item(QStringLiteral("output")), item(QStringLiteral("measured")),
                               marks[slot]}))
            << "workbook, slot " << slot + 1;
    }

    const QStringList lines = decodedLines(ftp.folder() + QLatin1Char('/') + ftp.fileNames()[0]);
    ASSERT_GE(lines.size(), 25);
    EXPECT_EQ(lines[0], QStringLiteral("主    ID:") + value("mainid"));
    EXPECT_EQ(lines[7], QStringLiteral("产品编号:") + value("productno"));
    for (int slot = 0; slot < 6; ++slot) {
        const QString& line = lines[16 + slot];
        EXPECT_TRUE(line.endsWith(QStringLiteral("合格"))) << line.toStdString();
        EXPECT_EQ(line.endsWith(QStringLiteral("不合格")), slot != 0)
            << "transfer file, slot " << slot + 1 << ": " << line.toStdString();
    }
    EXPECT_EQ(lines[24], QStringLiteral("综合结果:不合格"));
}
