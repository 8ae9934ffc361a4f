#pragma once

#include <QString>
#include <array>
#include <cstddef>

// The secret key of this installation, which seals the passwords kept in the data folder. It
// lives outside that folder, so a copy of the data folder carries no key, in a file that only
// its owner may read or write.
class InstallationKey {
public:
    static constexpr std::size_t kBytes = 32;
    using Bytes = std::array<unsigned char, kBytes>;

    // In the user's configuration folder (XDG config home) for the program.
    static QString defaultPath();

    // The key from `path`; a missing file is made first with fresh random bytes, readable by its
    // owner only, and a file that appears meanwhile is kept, never replaced. Raises FileAccess
    // when the key can be neither read nor made, the file does not hold a key, or it belongs to
    // another user or others may read or write it.
    static void loadOrCreate(const QString& path, Bytes& key);

private:
    static bool read(const QString& path, Bytes& key);
    static void create(const QString& path);
    [[noreturn]] static void fail(const QString& path, const QString& what);
};
