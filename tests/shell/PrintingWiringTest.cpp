/*
 * Drives the real main window and query window through MainController so that printing goes into
 * PDF files picked by queued answers to the print dialog. Each test reads those files back as page
 * text. The main window prints the clock time at the moment of printing. The query window prints
 * either every record or only the record shown, using each record's stored time. A print that
 * fails must leave the browser on its record. RecordingPrompter both answers the dialogs and
 * collects every message, so an empty shown list means nothing went wrong.
 */
#include "printing/PdfText.h"
#include "query/frmParaCheck.h"
#include "settings/SoftSet.h"
#include "shell/MainController.h"
#include "shell/frmMain.h"
#include "support/PseudoTerminal.h"
#include "support/RecordingPrompter.h"
#include "support/ShippedAppDir.h"

#include <QLabel>
#include <QPushButton>
#include <QTime>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// The real main window and query window, printing through the real printer into PDF files that
// the operator chose.
class PrintingWiring : public testing::Test {
protected:
    // Com1 goes to the tester pseudo-terminal and Com2 to the scanner pseudo-terminal, so start-up
    // finds both ports before any test runs.
    void SetUp() override {
        appDir.writeConfig(QStringLiteral("[ports]\r\nCom1=%1\r\nCom2=%2\r\n")
                               .arg(tester.devicePath(), scanner.devicePath())
                               .toLocal8Bit());
    }

    // The controller must be built only after the test has stored its settings, because start-up
    // reads them. Any message shown during start-up fails the test at once.
    void startUp() {
        controller = std::make_unique<MainController>(appDir.path(), window, prompter);
        controller->startUp();
        ASSERT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();
    }

    // Queues one answer that sends the next print to a PDF file in the data folder, and returns
    // that path so the test can read the file back.
    QString pdfChosen(const QString& name) {
        const QString path = appDir.file(name);
        prompter.printAnswers.append(RecordingPrompter::PrintAnswer{PrintTarget::PdfFile, 1, path});
        return path;
    }

    // Three records told apart by product number and stored test time.
    QString recordFile() {
        // Three records whose productno is No.1 to No.3 and whose testtime is 07:01:00 to
        // 07:03:00, all on the same date.
        QList<QVariantMap> records;
        for (int i = 1; i <= 3; ++i) {
            records.append({{QStringLiteral("productno"), QStringLiteral("No.%1").arg(i)},
                            {QStringLiteral("testdate"), QStringLiteral("20240102")},
                            {QStringLiteral("testtime"), QStringLiteral("07:0%1:00").arg(i)}});
        }
        return appDir.recordFileWith(QStringLiteral("line.mdb"), records);
    }

    ShippedAppDir appDir;
    PseudoTerminal tester;
    PseudoTerminal scanner;
    frmMain window;
    RecordingPrompter prompter;
    std::unique_ptr<MainController> controller;
};

} // namespace

TEST_F(PrintingWiring, TheMainWindowPrintsItsInformationWithTheClockTimeOfPrinting) {
    appDir.storeSoftSet(SoftSetField::Corporation, QStringLiteral("华南电器"));
    appDir.storeSoftSet(SoftSetField::TestName, QStringLiteral("李四"));
    appDir.storeSoftSet(SoftSetField::LineNo, QStringLiteral("L7"));
    startUp();
    // A nullopt answer cancels the dialog. The first click must still count one print dialog, and
    // no PDF path has been queued yet.
    prompter.printAnswers = {std::nullopt};
    window.cmdPrint()->click();
    EXPECT_EQ(prompter.printDialogs, 1);

    const QString path = pdfChosen(QStringLiteral("current.pdf"));
    const QTime before = QTime::currentTime();
    window.cmdPrint()->click();
    const QTime after = QTime::currentTime();
    EXPECT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();
    const PdfText pdf(path);
    ASSERT_EQ(pdf.pages(), 1);
    const QString text = pdf.pageText(1);
    EXPECT_TRUE(text.contains(QStringLiteral("华南电器"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("操作员：李四"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("流水线号：L7"))) << text.toStdString();
    // The seal line appears only on records read from a file. The window's own current test has
    // none.
    EXPECT_FALSE(text.contains(QStringLiteral("校验：")))
        << "the current test was read from no file";
    const qsizetype at = text.indexOf(QStringLiteral("测试时间："));
    ASSERT_GE(at, 0) << text.toStdString();
    // Skips the five characters of the label, four characters plus a full-width colon, and reads
    // the next eight as hh:mm:ss.
    const QTime printed = QTime::fromString(text.mid(at + 5, 8), QStringLiteral("hh:mm:ss"));
    ASSERT_TRUE(printed.isValid()) << text.toStdString();
    EXPECT_GE(printed.secsTo(after), 0);
    // Allows the printed second to fall up to one second before the moment taken just before the
    // click.
    EXPECT_GE(before.secsTo(printed), -1) << "the clock shows whole seconds";
}

TEST_F(PrintingWiring, TheQueryWindowPrintsEveryRecordAndTheRecordShownWithItsStoredTime) {
    const QString records = recordFile();
    startUp();
    window.cmdDataBase()->click();
    frmParaCheck* query = controller->windows().queryWindow();
    ASSERT_NE(query, nullptr);
    prompter.fileAnswers = {records};
    // Opens the record file, then moves to the second record. Later checks confirm that printing
    // leaves the browser there.
    query->cmdOpen()->click();
    query->CmdNext()->click();

    const QString all = pdfChosen(QStringLiteral("all.pdf"));
    query->cmdPrint()->click();
    const PdfText allPdf(all);
    // Three records fill two pages. The first page holds two seal footers and No.2, and the second
    // page holds No.3.
    ASSERT_EQ(allPdf.pages(), 2);
    EXPECT_TRUE(allPdf.pageText(1).contains(QStringLiteral("No.2")));
    EXPECT_TRUE(allPdf.pageText(2).contains(QStringLiteral("No.3")));
    EXPECT_EQ(allPdf.pageText(1).count(QStringLiteral("校验：无校验")), 2)
        << "records stored without seals say so under their footers";
    // lbl(7) shows the browser's position. It must still read the second record after the full
    // print.
    EXPECT_EQ(query->lbl(7)->text(), QStringLiteral("第2条")) << "the browser stays on its record";
    query->CmdNext()->click();
    EXPECT_EQ(query->lbl(4)->text(), QStringLiteral("No.3"));

    const QString shown = pdfChosen(QStringLiteral("shown.pdf"));
    // Prints only the record now shown, No.3. Its time must be the stored 07:03:00, not the clock
    // time.
    query->cmdPrintCurrent()->click();
    const PdfText shownPdf(shown);
    ASSERT_EQ(shownPdf.pages(), 1);
    EXPECT_TRUE(shownPdf.pageText(1).contains(QStringLiteral("No.3")));
    EXPECT_TRUE(shownPdf.pageText(1).contains(QStringLiteral("测试时间：07:03:00")));
    // The stored date 20240102 is printed as 2024-01-02.
    EXPECT_TRUE(shownPdf.pageText(1).contains(QStringLiteral("2024-01-02")));
    EXPECT_TRUE(shownPdf.pageText(1).contains(QStringLiteral("校验：无校验")));
    EXPECT_TRUE(prompter.shown.isEmpty()) << prompter.texts().join('\n').toStdString();
}

TEST_F(PrintingWiring, APrintOfEveryRecordThatFailsIsToldAndTheBrowserKeepsItsRecord) {
    const QString records = recordFile();
    startUp();
    window.cmdDataBase()->click();
    frmParaCheck* query = controller->windows().queryWindow();
    ASSERT_NE(query, nullptr);
    prompter.fileAnswers = {records};
    query->cmdOpen()->click();
    query->CmdNext()->click();
    // Another program removes the last record after the lookup.
    sqlite3* db = nullptr;
    // Opens the record file directly with sqlite and deletes No.3 after the query window already
    // holds its lookup. The print of every record then meets a missing row.
    ASSERT_EQ(sqlite3_open(records.toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db, "DELETE FROM record WHERE productno = 'No.3'", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);

    pdfChosen(QStringLiteral("all.pdf"));
    query->cmdPrint()->click();
    // Exactly one message must appear, with the system-error title and a text that starts with
    // that code.
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("系统错误"));
    EXPECT_TRUE(prompter.shown[0].text.startsWith(QStringLiteral("系统错误：3021")))
        << prompter.shown[0].text.toStdString();
    EXPECT_EQ(query->lbl(7)->text(), QStringLiteral("第2条"));
    EXPECT_EQ(query->lbl(4)->text(), QStringLiteral("No.2"));
    // Moving back still works after the failure, which shows the browser's record set stayed
    // usable.
    query->CmdPrevious()->click();
    EXPECT_EQ(query->lbl(7)->text(), QStringLiteral("第1条"));
    EXPECT_EQ(query->lbl(4)->text(), QStringLiteral("No.1"));
}
