#pragma once

#include <cstdint>

// The colours (0xBBGGRR) that mean the same thing in every window that uses them.
class DesignColours {
public:
    // "确认" and "开始": the button that goes ahead.
    static constexpr std::uint32_t kConfirm = 0xFFC0C0;
    // "取消": the button that goes back.
    static constexpr std::uint32_t kCancel = 0xFFC0FF;
    // The area of a settings window that holds its fields.
    static constexpr std::uint32_t kEntryArea = 0xFDE9D2;
    // Fields and lists the operator fills in, and the values shown like them.
    static constexpr std::uint32_t kEntry = 0xC0FFFF;
    static constexpr std::uint32_t kEntryText = 0x008000;
    // A field that cannot be used now (the feature it belongs to is off).
    static constexpr std::uint32_t kDisabledEntry = 0xD8D8D8;
    static constexpr std::uint32_t kDisabledEntryText = 0x909090;
};
