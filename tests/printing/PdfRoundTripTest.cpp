#include "printing/BlockPages.h"
#include "printing/PdfText.h"
#include "printing/QtReportPrinter.h"
#include "printing/ReportLayout.h"

#include <QTemporaryDir>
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
    EXPECT_EQ(checked, 3 * (12 + 6 * 7 + 3));
}
