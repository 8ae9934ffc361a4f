#include "transfer/TransferText.h"

#include "common/CodePage936.h"
#include "common/FixedWidthText.h"
#include "platform/RecordSet.h"
#include "records/RecordColumns.h"

#include <QTime>
#include <array>
#include <optional>

namespace {
const QString kLineEnd = QStringLiteral("\r\n");

// The header lines in their order, each with the record's value it shows.
struct HeaderLine {
    const char* label;
    QString TestRecord::*value;
};
const HeaderLine kHeaderLines[] = {
    {"主    ID:", &TestRecord::mainId},        {"公司名称:", &TestRecord::corporation},
    {"公司代号:", &TestRecord::corporationNo}, {"测试日期:", &TestRecord::testDate},
    {"测试时间:", &TestRecord::testTime},      {"产品名称:", &TestRecord::productName},
    {"型号规格:", &TestRecord::productType},   {"产品编号:", &TestRecord::productNo},
    {"操 作 员:", &TestRecord::testName},      {"流水线号:", &TestRecord::lineNo},
    {"定 单 号:", &TestRecord::orderNo},       {"报验单号:", &TestRecord::checkNo},
    {"本批批量:", &TestRecord::blockNum},      {"抽样方案:", &TestRecord::samplePro},
    {"抽样数量:", &TestRecord::sampleNum}};

const char kColumnHeading[] =
    "           测试条件      测试标准      测量值      定时时间     是否合格";

constexpr int kNameWidth = 10;
constexpr int kColumnWidth = 13;
// Lines 1 to 6 hold the six kinds in their order; two further lines take repeated kinds.
constexpr int kKindLines = 6;
constexpr int kRepeatLines = 2;

// A receiving program parses two words: an item without a result reads as failed.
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
std::array<const TestRecord::Item*, kKindLines + kRepeatLines>
placeItems(const TestRecord& record) {
    std::array<const TestRecord::Item*, kKindLines + kRepeatLines> lines{};
    int repeats = 0;
    for (const TestRecord::Item& item : record.items) {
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

QByteArray TransferText::BuildTransferText(const TestRecord& test) {
    return render({test});
}

QByteArray TransferText::BuildPendingTransferText(RecordSet& pending, int count) {
    const RecordColumns columns(pending, RecordColumns::Table::Pending);
    QList<TestRecord> records;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            pending.MoveNext();
        }
        records.append(columns.read(pending));
    }
    return render(records);
}

QByteArray TransferText::render(const QList<TestRecord>& records) {
    QString text;
    for (const TestRecord& record : records) {
        text += block(record) + kLineEnd;
    }
    return CodePage936::encode(text);
}

QString TransferText::block(const TestRecord& record) {
    QString text;
    for (const HeaderLine& line : kHeaderLines) {
        QString value = record.*line.value;
        if (line.value == &TestRecord::testTime) {
            value = shownTime(value);
        }
        text += QString::fromUtf8(line.label) + value + kLineEnd;
    }
    text += QString::fromUtf8(kColumnHeading) + kLineEnd;
    for (const TestRecord::Item* item : placeItems(record)) {
        text += (item != nullptr ? itemLine(*item) : placeholderLine()) + kLineEnd;
    }
    text += QStringLiteral("综合结果:") + verdictText(record.passed()) + kLineEnd;
    return text;
}

QString TransferText::itemLine(const TestRecord::Item& item) {
    const auto kind = static_cast<ItemKind>(item.kind);
    return FixedWidthText::fit(QStringLiteral("    ") + itemKindName(kind), kNameWidth) +
           FixedWidthText::fit(item.output, kColumnWidth) +
           FixedWidthText::fit(standardOf(item), kColumnWidth) +
           FixedWidthText::fit(item.measured, kColumnWidth) +
           FixedWidthText::fit(item.time, kColumnWidth) + verdictText(item.passed);
}

QString TransferText::placeholderLine() {
    const QString star = FixedWidthText::fit(QStringLiteral("   *"), kColumnWidth);
    return FixedWidthText::fit(QStringLiteral("     *"), kNameWidth) + star + star + star + star +
           QStringLiteral("  合格");
}

// Power and start-up are judged against a range, the other kinds against one limit.
QString TransferText::standardOf(const TestRecord::Item& item) {
    const auto kind = static_cast<ItemKind>(item.kind);
    if (kind == ItemKind::Power || kind == ItemKind::Startup) {
        return withoutTrailingBlanks(item.second) + QLatin1Char('-') +
               withoutTrailingBlanks(item.third);
    }
    return item.second;
}

// A stored time that reads as a time of day is shown "hh:mm:ss"; anything else as it stands.
QString TransferText::shownTime(const QString& stored) {
    const QTime time = QTime::fromString(stored.trimmed(), QStringLiteral("H:m:s"));
    return time.isValid() ? time.toString(QStringLiteral("hh:mm:ss")) : stored;
}
