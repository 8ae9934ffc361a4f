/*
 * Drives QtPrompter's real save and print dialogs with operator objects whose 10 ms timers act on
 * whichever modal widget is up, since the dialogs block in event loops of their own. The save
 * tests expect typed names to come back as full paths with .mdb added when it is missing. They
 * also expect existing files to be chosen without a question and cancel to give no path. The print
 * test checks the four offered choices and what each click yields.
 */
#include "platform/QtPrompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QString Filter = QStringLiteral("数据表 (*.mdb)|*.mdb");

// Plays the operator at the real dialogs: while a file dialog is up it types `answer` into the
// name field and accepts (or cancels when there is no answer); any question asked on top of it is
// kept and answered yes.
class DialogOperator {
public:
    // Constructed before the blocking prompter call; its timer ticks inside the dialog's own event
    // loop and stops when the operator is destroyed.
    explicit DialogOperator(std::optional<QString> answer) : answer_(std::move(answer)) {
        QObject::connect(&look_, &QTimer::timeout, [this] { act(); });
        look_.start(10);
    }

    // Texts of every message box seen; an empty list shows that no overwrite question was asked.
    QStringList questions;

private:
    void act() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            questions << box->text();
            // A box without a Yes button is rejected instead.
            if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
                yes->click();
            } else {
                box->reject();
            }
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            if (!answer_) {
                dialog->reject();
                return;
            }
            // Finds the name field by its object name; the test fails if the dialog has no such
            // field.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(*answer_);
            // Accepting may ask a question in a loop of its own; this look must end first.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        }
    }

    std::optional<QString> answer_;
    QTimer look_;
};

class QtPrompterSaveDialog : public ::testing::Test {
protected:
    QString path(const QString& name) const { return folder.filePath(name); }

    void makeFile(const QString& name) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("records");
    }

    QTemporaryDir folder;
    QtPrompter prompter{nullptr};
};

// Cases cover an exact name, a missing extension, an upper-case extension kept as typed, a
// non-ASCII name, and a dotted name whose last part is not mdb.
TEST_F(QtPrompterSaveDialog, ExistingFilesAreChosenWithoutAQuestionAndNamesGetTheExtension) {
    makeFile(QStringLiteral("record.mdb"));
    makeFile(QStringLiteral("OLD.MDB"));
    struct Case {
        const char* typed;
        const char* chosen;
    };
    const Case cases[] = {
        {"record.mdb", "record.mdb"}, {"record", "record.mdb"},         {"OLD.MDB", "OLD.MDB"},
        {"班次", "班次.mdb"},         {"2024.05.01", "2024.05.01.mdb"},
    };
    for (const Case& c : cases) {
        // A fresh operator for each case, so questions holds only this dialog's questions.
        DialogOperator operatorAtDialog(path(QString::fromUtf8(c.typed)));
        const auto chosen = prompter.saveFileName(QString(), folder.path(), Filter);
        ASSERT_TRUE(chosen.has_value()) << c.typed;
        EXPECT_EQ(chosen->toStdString(), path(QString::fromUtf8(c.chosen)).toStdString());
        EXPECT_EQ(operatorAtDialog.questions.join('\n').toStdString(), "") << c.typed;
    }
}

TEST_F(QtPrompterSaveDialog, CancelGivesNoPath) {
    DialogOperator operatorAtDialog(std::nullopt);
    EXPECT_FALSE(prompter.saveFileName(QString(), folder.path(), Filter).has_value());
}

} // namespace

namespace {

// Plays the operator at the print dialogs: clicks the chooser's button with the given text, then
// names `pdfPath` in the file dialog that follows.
class PrintOperator {
public:
    PrintOperator(QString button, QString pdfPath)
        : button_(std::move(button)), pdfPath_(std::move(pdfPath)) {
        QObject::connect(&look_, &QTimer::timeout, [this] { act(); });
        look_.start(10);
    }

    QStringList choices;

private:
    void act() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            // Every button text is recorded before any click, so choices holds the offer even when
            // the click ends the box.
            for (QAbstractButton* button : box->buttons()) {
                choices << button->text();
            }
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == button_) {
                    button->click();
                }
            }
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(pdfPath_);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        }
    }

    QString button_;
    QString pdfPath_;
    QTimer look_;
};

} // namespace

TEST(QtPrompterPrintSetup, OffersPaperAPdfFileAndAPreviewAndACancelChoosesNothing) {
    QTemporaryDir folder;
    struct Case {
        QString button;
        std::optional<PrintTarget> target;
        QString outputFile;
    };
    // Cancel gives no choice; PDF gives PdfFile with an output file; preview gives Preview with no
    // output file.
    const Case cases[] = {
        {QStringLiteral("取消"), std::nullopt, QString()},
        {QStringLiteral("PDF 文件…"), PrintTarget::PdfFile, folder.filePath("报告.pdf")},
        {QStringLiteral("打印预览…"), PrintTarget::Preview, QString()},
    };
    for (const Case& c : cases) {
        QtPrompter prompter(nullptr);
        QPrinter printer;
        // The PDF name is typed without an extension, and the PDF case expects 报告.pdf back as the
        // printer's output file.
        PrintOperator player(c.button, folder.filePath(QStringLiteral("报告")));
        const std::optional<PrintChoice> choice = prompter.printSetup(printer);
        // The box may be seen on several timer ticks, each adding its buttons again, so only the
        // first four texts are compared, sorted so that their order does not matter.
        QStringList offered = player.choices.mid(0, 4);
        offered.sort();
        QStringList expected = {"打印机…", "PDF 文件…", "打印预览…", "取消"};
        expected.sort();
        EXPECT_EQ(offered, expected);
        ASSERT_EQ(choice.has_value(), c.target.has_value()) << c.button.toStdString();
        if (choice) {
            EXPECT_EQ(choice->target, *c.target) << c.button.toStdString();
            EXPECT_EQ(printer.outputFileName(), c.outputFile) << c.button.toStdString();
        }
    }
}
