/*
 * Derives an Ed25519 key pair from a seed kept in a key file that InstallationKey manages. The
 * seed is wiped once the pair exists, and the secret half is wiped when the object dies. sign and
 * the static verify work on detached signatures; toText, fromText and fingerprint give forms of
 * the public key that a person can read and compare.
 */
#include "platform/StationKey.h"

#include "common/AppError.h"
#include "platform/InstallationKey.h"

#include <QFileInfo>
#include <sodium.h>

// These tie the header's fixed sizes to libsodium's, so the arrays always fit what the library
// writes.
static_assert(InstallationKey::kBytes == crypto_sign_SEEDBYTES);
static_assert(StationKey::kPublicBytes == crypto_sign_PUBLICKEYBYTES);
static_assert(StationKey::kSignatureBytes == crypto_sign_BYTES);

QString StationKey::defaultPath() {
    return QFileInfo(InstallationKey::defaultPath()).absolutePath() +
           QStringLiteral("/station.key");
}

// The file holds the 32-byte seed the key pair grows from: a key file of the same form as the
// installation key's, made, kept and refused by the same rules.
StationKey::StationKey(const QString& path) {
    if (sodium_init() < 0) {
        throw AppError(ErrorNumber::FileAccess, QStringLiteral("加密库不能初始化"));
    }
    InstallationKey::Bytes seed{};
    InstallationKey::loadOrCreate(path, seed);
    crypto_sign_seed_keypair(public_.data(), secret_.data(), seed.data());
    sodium_memzero(seed.data(), seed.size());
}

StationKey::~StationKey() {
    sodium_memzero(secret_.data(), secret_.size());
}

StationKey::Signature StationKey::sign(QByteArrayView message) const {
    Signature signature{};
    // The signature length output is not needed, because a detached signature always has the fixed
    // size.
    crypto_sign_detached(signature.data(), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()),
                         static_cast<unsigned long long>(message.size()), secret_.data());
    return signature;
}

bool StationKey::verify(const PublicKey& key, QByteArrayView message, const Signature& signature) {
    // verify is static, so it may run before any StationKey exists; libsodium is initialised here
    // first, and a failed start counts as not verified.
    return sodium_init() >= 0 &&
           crypto_sign_verify_detached(
               signature.data(), reinterpret_cast<const unsigned char*>(message.data()),
               static_cast<unsigned long long>(message.size()), key.data()) == 0;
}

QString StationKey::toText(const PublicKey& key) {
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(key.data()), qsizetype(key.size())).toHex());
}

bool StationKey::fromText(const QString& text, PublicKey& key) {
    const QString trimmed = text.trimmed();
    // The length and digit checks make fromHex return exactly 32 bytes, so the copy fills the
    // whole key; when the result is false, the key is left untouched.
    if (trimmed.size() != qsizetype(2 * kPublicBytes)) {
        return false;
    }
    for (const QChar c : trimmed) {
        if (!c.isDigit() && !QStringLiteral("abcdefABCDEF").contains(c)) {
            return false;
        }
    }
    const QByteArray bytes = QByteArray::fromHex(trimmed.toLatin1());
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return true;
}

QString StationKey::fingerprint(const PublicKey& key) {
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), key.data(), key.size());
    // Only the first 8 digest bytes are used, giving 16 hex digits grouped as abcd-ef01-2345-6789.
    const QString hex =
        QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest.data()), 8).toHex());
    return hex.mid(0, 4) + QLatin1Char('-') + hex.mid(4, 4) + QLatin1Char('-') + hex.mid(8, 4) +
           QLatin1Char('-') + hex.mid(12, 4);
}
