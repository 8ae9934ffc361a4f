#pragma once

#include <QString>
#include <optional>

// The six safety test items, coded 1 to 6 on the wire, in the tables and in the lists; 0 is an
// empty slot.
enum class ItemKind { None = 0, Ground = 1, Insulation, Withstand, Leakage, Power, Startup };

inline constexpr int kItemKindCodes = 7;
inline constexpr int kSlotCount = 6;

// The list entry and short name of a kind: "" for None, "接地" ... "启动".
QString itemKindName(ItemKind kind);

// The kind of a code 0 to 6; anything else has no kind.
std::optional<ItemKind> itemKindFromCode(int code);

inline int itemKindCode(ItemKind kind) {
    return static_cast<int>(kind);
}
