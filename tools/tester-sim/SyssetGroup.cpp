#include "SyssetGroup.h"

#include "platform/Database.h"
#include "settings/Defaults.h"
#include "settings/ParaSet.h"
#include "settings/SoftSet.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace {
constexpr int kModeBase = 8;
constexpr int kModeContinue = 4;
constexpr int kModeFiftyHertz = 1;
constexpr qsizetype kModeByteIndex = 49;
constexpr qsizetype kChecksumIndex = 50;
constexpr char kColdMode = 'C';
constexpr char kDynamicMode = 'D';
constexpr char kStaticMode = 'S';

// The longest leading decimal number of a parameter text; 0 when it does not begin with one.
double numberOf(const QString& text) {
    static const QRegularExpression leadingNumber(QStringLiteral("^[0-9]*\\.?[0-9]*"));
    const QString digits = leadingNumber.match(text).captured();
    return digits.isEmpty() || digits == u"." ? 0.0 : digits.toDouble();
}

// To the nearest integer, a half going to the even neighbour, kept within 16 bits.
quint16 wordOf(double value) {
    return static_cast<quint16>(std::clamp(std::nearbyint(value), 0.0, 65535.0));
}

quint8 byteOf(double value) {
    return static_cast<quint8>(std::clamp(std::nearbyint(value), 0.0, 255.0));
}

void putWord(QByteArray& frame, qsizetype index, quint16 value) {
    frame[index] = static_cast<char>(value & 0xFF);
    frame[index + 1] = static_cast<char>(value >> 8);
}
} // namespace

void SyssetGroup::writeSlotBlock(QByteArray& frame, int slotIndex, const QVariantList& fields) {
    const int c = 5 * (slotIndex + 1) - 2;
    const int code = fields.at(c).toInt();
    if (!itemKindFromCode(code)) {
        throw std::invalid_argument("kind code " + std::to_string(code) + " in slot " +
                                    std::to_string(slotIndex + 1));
    }
    const double first = numberOf(fields.at(c + 1).toString());
    const double second = numberOf(fields.at(c + 2).toString());
    const QString third = fields.at(c + 3).toString();
    const double time = numberOf(fields.at(c + 4).toString());
    const qsizetype base = slotIndex * SimGroup::kSlotBlockBytes;
    quint8 sub = 0;
    std::array<quint16, 3> words{};
    switch (static_cast<ItemKind>(code)) {
    case ItemKind::None:
        return;
    case ItemKind::Ground:
    case ItemKind::Insulation:
        words = {wordOf(first), wordOf(second), wordOf(time)};
        break;
    case ItemKind::Withstand:
        sub = kColdMode;
        words = {wordOf(first), wordOf(second * 10), wordOf(time)};
        break;
    case ItemKind::Leakage:
        sub = third.trimmed() == QStringLiteral("静态") ? kStaticMode : kDynamicMode;
        words = {wordOf(first), wordOf(second * 100), wordOf(time)};
        break;
    case ItemKind::Power:
        sub = byteOf(first);
        words = {wordOf(second), wordOf(time), wordOf(numberOf(third))};
        break;
    case ItemKind::Startup:
        sub = byteOf(first);
        words = {wordOf(second * 10), wordOf(time), wordOf(numberOf(third) * 10)};
        break;
    }
    frame[base] = static_cast<char>(code);
    frame[base + 1] = static_cast<char>(sub);
    for (size_t w = 0; w < words.size(); ++w) {
        putWord(frame, base + 2 + 2 * static_cast<qsizetype>(w), words.at(w));
    }
}

QByteArray SyssetGroup::frameOfRow(const QVariantList& fields) {
    if (fields.size() != ParaSet::FieldCount) {
        throw std::invalid_argument("paraSet row of " + std::to_string(fields.size()) +
                                    " fields, expected 33");
    }
    QByteArray frame(SimGroup::kFrameBytes, '\0');
    for (int i = 0; i < kSlotCount; ++i) {
        writeSlotBlock(frame, i, fields);
    }
    const bool fiftyHertz = fields.at(1).toInt() == 50;
    const bool continues = fields.at(2).toBool();
    frame[kModeByteIndex] = static_cast<char>(kModeBase + (continues ? kModeContinue : 0) +
                                              (fiftyHertz ? kModeFiftyHertz : 0));
    frame[kChecksumIndex] = static_cast<char>(SimGroup::checksumOf(frame));
    return frame;
}

SyssetGroup::Loaded SyssetGroup::load(const QString& syssetPath, std::optional<int> groupNumber) {
    Database settings;
    settings.open(syssetPath, Defaults::databasePassword());
    const int number = groupNumber
                           ? *groupNumber
                           : SoftSet(settings).number(QLatin1String(SoftSetField::GroupNow));
    ParaSet groups(settings);
    return {number, SimGroup::fromFrame(frameOfRow(groups.row(number)))};
}
