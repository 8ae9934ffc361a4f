/*
 * Turns report blocks into drawing operations in millimetres: header texts, a ruled grid, one row
 * per used item slot and a footer, each shifted down by the block's offset. page puts one or two
 * blocks on a sheet, the second one kSecondBlockOffset lower. document joins pages with NewPage
 * operations. Each text gets a right edge at the next ruled line or column, so the renderer can
 * shrink it to fit.
 */
#include "printing/ReportLayout.h"

#include "printing/ReportBlock.h"

#include <algorithm>
#include <stdexcept>

namespace {

// The block's frame is 170 mm wide, from x 15 to 185.
constexpr double kLeft = 15;
constexpr double kRight = 185;
// The frame is 97 mm tall, from y 15 to 112.
constexpr double kTop = 15;
constexpr double kBottom = 112;
// Rules every 10 mm from 15 to 105, then the bottom at 112. The header rows lie between 15 and 45,
// the item rows between 45 and 105, and the footer between 105 and 112.
constexpr double kRules[] = {15, 25, 35, 45, 55, 65, 75, 85, 95, 105, 112};

// The vertical lines: x, top and bottom, left to right.
struct Upright {
    double x;
    double top;
    double bottom;
};
// The outer sides run full height. The uprights at 45 and 145 split only the header, ending at 45.
// The one at 115 also divides the item rows, ending at 105.
constexpr Upright kUprights[] = {
    {kLeft, kTop, kBottom}, {45, kTop, 45},          {115, kTop, 105},
    {145, kTop, 45},        {kRight, kTop, kBottom},
};

// Item texts start 2 mm under the rule at 45. The step matches the rule spacing, so each row sits
// 2 mm under its own rule.
constexpr double kFirstItemTop = 47;
constexpr double kItemStep = 10;
// The footer starts 2 mm under the rule at 105; a seal line then lands at 107 + 6 = 113, below the
// frame.
constexpr double kFooterTop = 107;
// The seal mark of a stored record, one line under the footer.
constexpr double kSealLineBelow = 6;

// A code with no ItemKind gets an empty name rather than an error.
QString nameOf(int kind) {
    const std::optional<ItemKind> itemKind = itemKindFromCode(kind);
    return itemKind ? itemKindName(*itemKind) : QString();
}

// Only codes from Ground's to Startup's take a row; every other code is skipped by addItems.
bool takesRow(int kind) {
    return kind >= itemKindCode(ItemKind::Ground) && kind <= itemKindCode(ItemKind::Startup);
}

} // namespace

std::vector<ReportOp> ReportLayout::block(const ReportBlock& block, double offset) {
    std::vector<ReportOp> ops;
    addHeader(ops, block, offset);
    addGrid(ops, offset);
    addItems(ops, block, offset);
    addFooter(ops, block, offset);
    return ops;
}

std::vector<ReportOp> ReportLayout::page(const std::vector<ReportBlock>& blocks) {
    // Any count other than one or two blocks throws std::invalid_argument.
    if (blocks.empty() || blocks.size() > kBlocksPerPage) {
        throw std::invalid_argument("a report page holds one or two blocks");
    }
    std::vector<ReportOp> ops = block(blocks.front(), 0);
    // The second block is shifted 150 mm, so its grid spans y 165 to 262.
    if (blocks.size() == kBlocksPerPage) {
        const std::vector<ReportOp> second = block(blocks.back(), kSecondBlockOffset);
        ops.insert(ops.end(), second.begin(), second.end());
    }
    return ops;
}

std::vector<ReportOp> ReportLayout::document(const std::vector<ReportBlock>& blocks) {
    std::vector<ReportOp> ops;
    // For example, 5 blocks give pages [0,2), [2,4) and [4,5), with a NewPage before the second
    // and the third.
    for (size_t first = 0; first < blocks.size(); first += kBlocksPerPage) {
        if (first > 0) {
            ops.push_back(ReportOp::newPage());
        }
        const size_t end = std::min(first + kBlocksPerPage, blocks.size());
        const std::vector<ReportOp> onPage = page(
            {blocks.begin() + static_cast<long>(first), blocks.begin() + static_cast<long>(end)});
        ops.insert(ops.end(), onPage.begin(), onPage.end());
    }
    return ops;
}

void ReportLayout::addGrid(std::vector<ReportOp>& ops, double offset) {
    // Eleven full-width horizontal rules first, then the five uprights.
    for (const double y : kRules) {
        ops.push_back(ReportOp::line(kLeft, y + offset, kRight, y + offset));
    }
    for (const Upright& line : kUprights) {
        ops.push_back(ReportOp::line(line.x, line.top + offset, line.x, line.bottom + offset));
    }
}

void ReportLayout::addHeader(std::vector<ReportOp>& ops, const ReportBlock& block, double offset) {
    const QString rows[3][4] = {
        {QStringLiteral("公司名称"), block.corporation, QStringLiteral("公司代码"),
         block.corporationNo},
        {QStringLiteral("产品名称"), block.productName, QStringLiteral("型号规格"),
         block.productType},
        {QStringLiteral("产品编号"), block.productNo, QStringLiteral("测试日期"), block.testDate},
    };
    // Each text runs up to the ruled line after it.
    const double columns[4] = {18, 48, 118, 148};
    // Each text's cell ends at the next ruled line, so a long value is shrunk rather than drawn
    // over the line.
    const double rights[4] = {45, 115, 145, kRight};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            // Each row sits 2 mm under its rule: row 0 at 17, row 2 at 37, plus offset.
            ops.push_back(ReportOp::textAt(columns[column], 17 + 10 * row + offset, kHeaderPoints,
                                           rows[row][column], rights[column]));
        }
    }
}

void ReportLayout::addItems(std::vector<ReportOp>& ops, const ReportBlock& block, double offset) {
    // Rows fill from the top with no gaps. If only slots 0 and 2 are used, slot 2 is drawn at 57.
    double top = kFirstItemTop + offset;
    for (const ReportBlock::Item& item : block.items) {
        if (!takesRow(item.kind)) {
            continue;
        }
        // The item's kind name goes in the first column, from x 18 to 38.
        ops.push_back(ReportOp::textAt(18, top, kHeaderPoints, nameOf(item.kind), 38));
        // Each text runs up to the next one, or to the middle divider where that comes first.
        struct Column {
            double x;
            const QString* text;
            double right;
        };
        // The time column stops at the upright at 115, and the applied value starts 3 mm past it
        // at 118.
        const Column columns[] = {
            {38, &item.first, 58},     {58, &item.second, 98},     {98, &item.time, 115},
            {118, &item.applied, 138}, {138, &item.measured, 165}, {165, &item.verdict, kRight},
        };
        for (const Column& column : columns) {
            ops.push_back(ReportOp::textAt(column.x, top, kItemPoints, *column.text, column.right));
        }
        // The row advances only for a slot that drew a row.
        top += kItemStep;
    }
}

void ReportLayout::addFooter(std::vector<ReportOp>& ops, const ReportBlock& block, double offset) {
    const double top = kFooterTop + offset;
    // The three footer texts split the width at 68 and 138.
    ops.push_back(
        ReportOp::textAt(18, top, kFooterPoints, QStringLiteral("操作员：") + block.testName, 68));
    ops.push_back(
        ReportOp::textAt(68, top, kFooterPoints, QStringLiteral("测试时间：") + block.time, 138));
    ops.push_back(ReportOp::textAt(138, top, kFooterPoints,
                                   QStringLiteral("流水线号：") + block.lineNo, kRight));
    // The seal line is drawn only when the seal mark is not empty.
    if (!block.sealMark.isEmpty()) {
        ops.push_back(ReportOp::textAt(138, top + kSealLineBelow, kFooterPoints,
                                       QStringLiteral("校验：") + block.sealMark, kRight));
    }
}
