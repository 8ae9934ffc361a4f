/*
 * Prints report blocks to PDF through QtReportPrinter and reads the file back with pdftotext. Each
 * text operation of ReportLayout is checked against the PDF's text layer. Every text must be found
 * within half a millimetre of its layout position on the right page. A value too long for its cell
 * must come back whole and end at least 0.9 mm inside the cell's right edge.
 */
#include "printing/BlockPages.h"
#include "printing/PdfText.h"
#include "printing/QtReportPrinter.h"
#include "printing/ReportLayout.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Every Chinese text of the report, and Latin letters with digits after them (the ones a CJK
// font alone loses from the text layer).
ReportBlock fullBlock(const QString& tag) {
    ReportBlock block;
    block.corporation = QStringLiteral("华南电器") + tag;
    block.corporationNo = QStringLiteral("A01");
    block.productName = QStringLiteral("电饭煲");
    block.productType = QStringLiteral("CFXB40");
    block.productNo = QStringLiteral("P100");
    block.testDate = QStringLiteral("2012-03-05");
    block.testName = QStringLiteral("张三");
    block.time = QStringLiteral("09:05:07");
    block.lineNo = QStringLiteral("L3");
    // Kinds 1 to 6 fill every slot, so all six item rows are drawn; the values carry trailing
    // spaces, which the comparison below trims away.
    const int kinds[kSlotCount] = {1, 2, 3, 4, 5, 6};
    const char* verdicts[kSlotCount] = {"合格", "不合格", "未测", "合格", "合格", "合格"};
    for (int s = 0; s < kSlotCount; ++s) {
        block.items[static_cast<size_t>(s)] = {kinds[s],
                                               QStringLiteral("25A    "),
                                               QStringLiteral("100mΩ   "),
                                               QStringLiteral("3s  "),
                                               QStringLiteral("1500V  "),
                                               QStringLiteral("18.00mA "),
                                               QString::fromUtf8(verdicts[s])};
    }
    return block;
}

} // namespace

TEST(PdfRoundTrip, EveryTextIsInTheTextLayerWithinHalfAMillimetreOfTheLayout) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    const std::vector<ReportBlock> blocks = {fullBlock(QStringLiteral("一")),
                                             fullBlock(QStringLiteral("二")),
                                             fullBlock(QStringLiteral("三"))};
    QtReportPrinter printer;
    printer.printer().setOutputFormat(QPrinter::PdfFormat);
    printer.printer().setOutputFileName(path);
    BlockPages pages(blocks);
    ASSERT_TRUE(printer.print(pages, nullptr));

    const PdfText pdf(path);
    ASSERT_EQ(pdf.pages(), 2);
    // Pages count from 1 as PdfText numbers them, and each NewPage op advances the page, since op
    // coordinates restart on every page.
    int page = 1;
    int checked = 0;
    for (const ReportOp& op : ReportLayout::document(blocks)) {
        if (op.kind == ReportOp::Kind::NewPage) {
            ++page;
            continue;
        }
        if (op.kind != ReportOp::Kind::Text) {
            continue;
        }
        const PdfText::Word* word = pdf.wordAt(page, op.x, op.y, 0.5);
        ASSERT_NE(word, nullptr) << op.text.toStdString() << " at " << op.x << "," << op.y
                                 << " page " << page << ": " << pdf.pageText(page).toStdString();
        EXPECT_EQ(word->text, op.text.trimmed()) << op.x << "," << op.y;
        ++checked;
    }
    // Each block gives 12 header texts, 7 texts in each of its 6 item rows and 3 footer texts, so
    // three blocks give 3 × 57 = 171 checked texts.
    EXPECT_EQ(checked, 3 * (12 + 6 * 7 + 3));
}

// Values as long as a station holds them (the shipped product type, a long company name, long
// readings) end inside their cells, at least a millimetre before the edge: drawn smaller, and
// whole.
TEST(PdfRoundTrip, AValueTooLongForItsCellIsDrawnSmallerAndWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.pdf"));
    ReportBlock block = fullBlock(QStringLiteral("一"));
    block.corporation = QStringLiteral("示例电器有限公司第二分厂质检部");
    block.corporationNo = QStringLiteral("A0123456789");
    block.productName = QStringLiteral("电热水壶（不锈钢内胆）");
    block.productType = QStringLiteral("DK-1500 220V~ 1500W");
    block.productNo = QStringLiteral("P2024031500001");
    block.testDate = QStringLiteral("2012-03-05");
    block.testName = QStringLiteral("欧阳建国欧阳建国");
    block.lineNo = QStringLiteral("L3-B-0007");
    block.items[2].measured = QStringLiteral(">600.0MΩ");
    block.items[2].applied = QStringLiteral("1500V  ");
    block.items[2].first = QStringLiteral("1500.0V");
    block.items[2].second = QStringLiteral("20.00mA ");
    block.items[2].verdict = QStringLiteral("不合格");
    QtReportPrinter printer;
    printer.printer().setOutputFormat(QPrinter::PdfFormat);
    printer.printer().setOutputFileName(path);
    BlockPages pages({block});
    ASSERT_TRUE(printer.print(pages, nullptr));

    const PdfText pdf(path);
    ASSERT_EQ(pdf.pages(), 1);
    int checked = 0;
    for (const ReportOp& op : ReportLayout::block(block, 0)) {
        if (op.kind != ReportOp::Kind::Text || op.text.trimmed().isEmpty()) {
            continue;
        }
        QStringList cell;
        for (const PdfText::Word& word : pdf.words()) {
            // A word belongs to the cell when its top is within 3 mm of the text's top and its
            // left edge lies between half a millimetre before the text's x and half a millimetre
            // before the cell's right edge. A value with spaces, such as the product type, comes
            // back as several words, joined with single spaces and compared with the simplified
            // text.
            if (std::abs(word.top - op.y) < 3 && word.left >= op.x - 0.5 &&
                word.left < op.right - 0.5) {
                cell.append(word.text);
                EXPECT_LE(word.right, op.right - 0.9) << op.text.toStdString();
            }
        }
        EXPECT_EQ(cell.join(QLatin1Char(' ')), op.text.simplified()) << op.x << "," << op.y;
        ++checked;
    }
    // Blank texts are skipped above; with every field filled, a single block still yields all 57
    // texts.
    EXPECT_EQ(checked, 12 + 6 * 7 + 3);
}
