/*
 * Renders transfer records as code page 936 text. Each record becomes fifteen labelled header
 * lines, a column heading, eight item lines and an overall verdict line, followed by a blank line.
 * placeItems puts the items on lines by kind, and a line with no item gets a starred placeholder.
 * The single-test form takes its header from the pending row just appended and its items from the
 * snapshot; the pending form reads count consecutive rows.
 */
#include "records/TransferText.h"

#include "common/CodePage936.h"
#include "common/FixedWidthText.h"
#include "platform/RecordSet.h"
#include "records/TransferRecord.h"

#include <QTime>
#include <array>
#include <optional>

namespace {
const QString kLineEnd = QStringLiteral("\r\n");

constexpr const char* kHeaderLabels[TransferRecord::HeaderCount] = {
    "主    ID:", "公司名称:", "公司代号:", "测试日期:", "测试时间:",
    "产品名称:", "型号规格:", "产品编号:", "操 作 员:", "流水线号:",
    "定 单 号:", "报验单号:", "本批批量:", "抽样方案:", "抽样数量:"};

const char kColumnHeading[] =
    "           测试条件      测试标准      测量值      定时时间     是否合格";

constexpr int kNameWidth = 10;
constexpr int kColumnWidth = 13;
// Lines 1 to 6 hold the six kinds in their order; two further lines take repeated kinds.
constexpr int kKindLines = 6;
constexpr int kRepeatLines = 2;

QString verdictText(bool passed) {
    return passed ? QStringLiteral("合格") : QStringLiteral("不合格");
}

QString withoutTrailingBlanks(QString text) {
    while (text.endsWith(QLatin1Char(' '))) {
        text.chop(1);
    }
    return text;
}

// The first slot of each kind takes its kind's line, the next two repeats take the spare lines,
// any further repeat is left out.
std::array<const TransferItem*, kKindLines + kRepeatLines>
placeItems(const TransferRecord& record) {
    // Lines start as null, and any line still null after the loop is printed as a placeholder.
    std::array<const TransferItem*, kKindLines + kRepeatLines> lines{};
    int repeats = 0;
    for (const TransferItem& item : record.items) {
        // Kind 0 and kinds outside 1 to 6 take no line.
        if (item.kind < 1 || item.kind > kKindLines) {
            continue;
        }
        const auto own = static_cast<size_t>(item.kind - 1);
        if (lines[own] == nullptr) {
            lines[own] = &item;
        } else if (repeats < kRepeatLines) {
            lines[static_cast<size_t>(kKindLines + repeats)] = &item;
            ++repeats;
        }
    }
    return lines;
}
} // namespace

QByteArray TransferText::BuildTransferText(const RecordSet& pending, const TestSnapshot& test) {
    return render({TransferRecord::fromQueuedTest(pending, test)});
}

QByteArray TransferText::BuildPendingTransferText(RecordSet& pending, int count) {
    QList<TransferRecord> records;
    for (int i = 0; i < count; ++i) {
        // The first record comes from the row that is current on entry, so the caller must
        // position the cursor there. The cursor is left on the last row read, and a count of 0
        // yields empty text.
        if (i > 0) {
            pending.MoveNext();
        }
        records.append(TransferRecord::fromPendingRow(pending));
    }
    return render(records);
}

QByteArray TransferText::render(const QList<TransferRecord>& records) {
    QString text;
    for (const TransferRecord& record : records) {
        // The extra line end leaves a blank line between blocks and after the last one.
        text += block(record) + kLineEnd;
    }
    return CodePage936::encode(text);
}

QString TransferText::block(const TransferRecord& record) {
    QString text;
    for (int line = 0; line < TransferRecord::HeaderCount; ++line) {
        QString value = record.header[static_cast<size_t>(line)];
        if (line == TransferRecord::TestTime) {
            value = shownTime(value);
        }
        text += QString::fromUtf8(kHeaderLabels[line]) + value + kLineEnd;
    }
    text += QString::fromUtf8(kColumnHeading) + kLineEnd;
    for (const TransferItem* item : placeItems(record)) {
        text += (item != nullptr ? itemLine(*item) : placeholderLine()) + kLineEnd;
    }
    text += QStringLiteral("综合结果:") + verdictText(record.allPassed()) + kLineEnd;
    return text;
}

QString TransferText::itemLine(const TransferItem& item) {
    const auto kind = static_cast<ItemKind>(item.kind);
    return FixedWidthText::fit(QStringLiteral("    ") + itemKindName(kind), kNameWidth) +
           FixedWidthText::fit(item.condition, kColumnWidth) +
           FixedWidthText::fit(standardOf(item), kColumnWidth) +
           FixedWidthText::fit(item.measured, kColumnWidth) +
           FixedWidthText::fit(item.time, kColumnWidth) + verdictText(item.passed);
}

QString TransferText::placeholderLine() {
    const QString star = FixedWidthText::fit(QStringLiteral("   *"), kColumnWidth);
    // The placeholder ends in a pass, so an empty line never reads as a failure.
    return FixedWidthText::fit(QStringLiteral("     *"), kNameWidth) + star + star + star + star +
           QStringLiteral("  合格");
}

// Power and start-up are judged against a range, the other kinds against one limit.
QString TransferText::standardOf(const TransferItem& item) {
    const auto kind = static_cast<ItemKind>(item.kind);
    if (kind == ItemKind::Power || kind == ItemKind::Startup) {
        // Trailing blanks are cut before the dash, so "10  " and "20" give "10-20".
        return withoutTrailingBlanks(item.second) + QLatin1Char('-') +
               withoutTrailingBlanks(item.third);
    }
    return item.second;
}

// A stored time that reads as a time of day is shown "hh:mm:ss"; anything else as it stands.
QString TransferText::shownTime(const QString& stored) {
    // The single-letter format accepts unpadded times, so "9:5:7" becomes "09:05:07"; a text that
    // does not parse is returned untrimmed.
    const QTime time = QTime::fromString(stored.trimmed(), QStringLiteral("H:m:s"));
    return time.isValid() ? time.toString(QStringLiteral("hh:mm:ss")) : stored;
}
