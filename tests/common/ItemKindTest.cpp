/*
 * Every code from 0 up to kItemKindCodes converts to a kind and back, with code 0 having an empty
 * name. Codes outside that range give no kind.
 */
#include "common/ItemKind.h"

#include <gtest/gtest.h>

TEST(ItemKind, CodesMapToNamesAndOutOfRangeCodesHaveNoKind) {
    const char* names[] = {"", "接地", "绝缘", "耐压", "泄漏", "功率", "启动"};
    for (int code = 0; code < kItemKindCodes; ++code) {
        auto kind = itemKindFromCode(code);
        ASSERT_TRUE(kind.has_value());
        EXPECT_EQ(itemKindCode(*kind), code);
        EXPECT_EQ(itemKindName(*kind), QString::fromUtf8(names[code]));
    }
    EXPECT_FALSE(itemKindFromCode(-1).has_value());
    EXPECT_FALSE(itemKindFromCode(7).has_value());
    EXPECT_FALSE(itemKindFromCode(255).has_value());
}
