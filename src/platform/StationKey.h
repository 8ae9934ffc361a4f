#pragma once

#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstddef>

// The station's signing key (Ed25519), which signs the head of every record file's seal chain so
// that a file shows which station wrote it. Its secret half lives beside the installation key, in
// a file only its owner may read, made once at the first start and never replaced: a new key
// would make the station a stranger to every file it signed before.
class StationKey {
public:
    static constexpr std::size_t kPublicBytes = 32;
    static constexpr std::size_t kSignatureBytes = 64;
    using PublicKey = std::array<unsigned char, kPublicBytes>;
    using Signature = std::array<unsigned char, kSignatureBytes>;

    // Beside the installation key, in the user's configuration folder.
    static QString defaultPath();

    // The key whose seed is kept in `path`, made there first when the file is missing. Raises
    // what InstallationKey::loadOrCreate raises.
    explicit StationKey(const QString& path);
    ~StationKey();
    StationKey(const StationKey&) = delete;
    StationKey& operator=(const StationKey&) = delete;

    const PublicKey& publicKey() const { return public_; }
    Signature sign(QByteArrayView message) const;
    static bool verify(const PublicKey& key, QByteArrayView message, const Signature& signature);

    // The public key as 64 lower-case hex digits, and back; nothing for any other text.
    static QString toText(const PublicKey& key);
    static bool fromText(const QString& text, PublicKey& key);
    // Four groups of four hex digits of the key's SHA-256, short enough to read out over a phone.
    static QString fingerprint(const PublicKey& key);

private:
    PublicKey public_{};
    std::array<unsigned char, 64> secret_{};
};
