#pragma once

#include <QtGlobal>
#include <array>
#include <cstddef>
#include <string_view>

// The seal of one stored record: SHA-256 over the seal of the record sealed before it (32 zero
// bytes for the first), the record's row id (8 bytes, two's complement, big-endian) and its
// columns in their canonical form (CanonicalRow). A stored value changed, a record moved to
// another row or one taken out of the chain no longer matches its seal or its successor's.
class RecordSeal {
public:
    static constexpr std::size_t kBytes = 32;
    using Seal = std::array<unsigned char, kBytes>;

    static Seal of(const Seal& previous, qint64 rowid, std::string_view canonicalColumns);
    // The seal read back from a blob; false for a blob of another length.
    static bool fromBytes(std::string_view bytes, Seal& seal);
    static std::string_view bytes(const Seal& seal);
};
