#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>

// One decoded result frame of the tester: which line, which item, its three values and verdict.
struct ItemResult {
    // Bytes the decoder reads; the tester's result frames are longer.
    static constexpr qsizetype kDecodedBytes = 12;

    int Slot = 0;
    int Kind = 0;
    qint32 SetValue = 0;
    qint32 Reading = 0;
    qint32 Seconds = 0;
    bool Passed = false;

    // Nothing for a frame shorter than the decoded bytes.
    static std::optional<ItemResult> decode(const QByteArray& frame);

    // The fail byte marks a slot as failed when it is at least 2 to the power of the slot; from
    // slot 8 on that power exceeds any byte, so such a slot always counts as passed.
    static bool failByteMarksFailed(int failByte, int slot);

    friend bool operator==(const ItemResult&, const ItemResult&) = default;
};
