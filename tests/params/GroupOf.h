#pragma once

#include "params/ParameterGroup.h"

#include <QByteArray>
#include <initializer_list>

// Groups written compactly: {kind, first, second, third, time} per slot, the rest empty.
struct SlotText {
    ItemKind kind;
    const char* first;
    const char* second;
    const char* third;
    const char* time;
};

inline ParameterGroup groupOf(std::initializer_list<SlotText> items, bool fiftyHertz = true,
                              bool continues = true) {
    ParameterGroup group;
    group.fiftyHertz = fiftyHertz;
    group.continues = continues;
    size_t i = 0;
    for (const SlotText& s : items) {
        group.items.at(i++) = {s.kind, QString::fromUtf8(s.first), QString::fromUtf8(s.second),
                               QString::fromUtf8(s.third), QString::fromUtf8(s.time)};
    }
    return group;
}

// The six kinds with the defaults each brings, 50 Hz, continue after a failed item.
inline ParameterGroup defaultGroup() {
    return groupOf({{ItemKind::Ground, "25", "500", "", "2"},
                    {ItemKind::Insulation, "1000", "1", "", "2"},
                    {ItemKind::Withstand, "1500", "20.50", "冷态", "2"},
                    {ItemKind::Leakage, "220", "20.50", "动态", "2"},
                    {ItemKind::Power, "220", "1000", "6000", "4"},
                    {ItemKind::Startup, "220", "1.0", "20.0", "4"}});
}

inline QByteArray hexBytes(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}
