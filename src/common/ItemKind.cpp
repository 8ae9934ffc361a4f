/*
 * Maps codes to item kinds, and kinds to their Chinese short names.
 */
#include "common/ItemKind.h"

#include <array>

QString itemKindName(ItemKind kind) {
    static const std::array<const char*, kItemKindCodes> names = {"",     "接地", "绝缘", "耐压",
                                                                  "泄漏", "功率", "启动"};
    return QString::fromUtf8(names.at(static_cast<size_t>(kind)));
}

std::optional<ItemKind> itemKindFromCode(int code) {
    // Codes outside 0 to 6, such as 7 or -1, give no kind; 0 gives None.
    if (code < 0 || code >= kItemKindCodes) {
        return std::nullopt;
    }
    return static_cast<ItemKind>(code);
}
