// A stored paraSet row with any values of any type in its fields: it reads as a group with its
// problems named, the group stores and reads back the same, a group that passes the checks
// makes a whole parameter frame, and the summary keeps its texts at their widths.

#include "FuzzCheck.h"

#include "params/ParameterFrame.h"
#include "params/ParameterNumber.h"
#include "params/ParameterRow.h"
#include "params/ParameterValidator.h"
#include "tester/ParameterSummary.h"

#include <QVariantList>
#include <cstddef>
#include <cstdint>

namespace {

// The row as text, one field after another separated by "|", each field a type letter and its
// value: "n" nothing, "i" an integer, "d" a floating-point number, "b" a flag, anything else a
// text. Numbers that do not convert are taken as texts, as a loosely typed column may hold them.
QVariant fieldOf(const QByteArray& field) {
    const char type = field.isEmpty() ? 'n' : field.front();
    const QByteArray value = field.mid(1);
    bool ok = false;
    switch (type) {
    case 'n':
        return {};
    case 'i': {
        const qlonglong number = value.toLongLong(&ok);
        if (ok) {
            return number;
        }
        break;
    }
    case 'd': {
        const double number = value.toDouble(&ok);
        if (ok) {
            return number;
        }
        break;
    }
    case 'b':
        return value != "0";
    default:
        break;
    }
    return QString::fromUtf8(value);
}

QVariantList fieldsOf(const QByteArray& row) {
    QVariantList fields;
    for (const QByteArray& field : row.split('|')) {
        fields << fieldOf(field);
    }
    return fields;
}

qsizetype characters(const QString& text) {
    return text.toUcs4().size();
}

void checkNumbers(const QVariantList& fields) {
    for (const QVariant& field : fields) {
        const QString text = field.toString();
        fuzzCheck(ParameterNumber::value(text) >= 0, "a parameter number has no sign");
        fuzzCheck(ParameterNumber::decimals(text) >= 0, "decimals are counted");
        for (int decimals = 0; decimals <= 3; ++decimals) {
            fuzzCheck(ParameterNumber::scaledRounded(text, decimals) >= 0, "scaled numbers");
        }
    }
}

void checkFrame(const ParameterGroup& group) {
    if (ParameterValidator::firstFailure(group)) {
        return;
    }
    const QByteArray frame = ParameterFrame::build(group);
    fuzzCheck(frame.size() == ParameterFrame::kBytes, "frame length");
    fuzzCheck(quint8(frame.back()) == ParameterFrame::checksumOf(frame), "frame checksum");
}

void checkSummary(const QVariantList& fields) {
    const ParameterSummary summary(fields);
    std::array<TestSlot, kSlotCount> testSlots{};
    summary.fillTestSlots(testSlots);
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        summary.line(slot);
    }
    for (const TestSlot& slot : testSlots) {
        fuzzCheck(characters(slot.ParamFirst) == TestSlot::kParamFirstWidth &&
                      characters(slot.ParamSecond) == TestSlot::kParamSecondWidth &&
                      characters(slot.ParamThird) == TestSlot::kParamThirdWidth &&
                      characters(slot.ParamTime) == TestSlot::kParamTimeWidth,
                  "parameter texts at their widths");
        fuzzCheck(slot.GroupKind >= 0 && slot.GroupKind < kItemKindCodes, "group kind in range");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QVariantList fields =
        fieldsOf(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));

    const ParameterRow::Reading reading = ParameterRow::read(fields);
    const ParameterRow::Reading again = ParameterRow::read(ParameterRow::write(reading.group));
    fuzzCheck(again.group == reading.group && again.problems.isEmpty(),
              "a group stores and reads back the same");
    checkFrame(reading.group);
    checkSummary(fields);
    checkNumbers(fields);
    return 0;
}
