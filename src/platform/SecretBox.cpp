/*
 * Encrypts and authenticates short texts with libsodium's secretbox, under a key that the
 * constructor loads or creates and the destructor wipes from memory. seal emits the prefix
 * followed by base64 of nonce, MAC and cipher text. open reverses that, passes unprefixed text
 * through unchanged, and raises WrongPassword for anything that does not decode or authenticate.
 */
#include "platform/SecretBox.h"

#include "common/AppError.h"

#include <QByteArray>
#include <sodium.h>

namespace {
const QString kPrefix = QStringLiteral("$sealed$1$");
constexpr qsizetype kNonceBytes = crypto_secretbox_NONCEBYTES;
constexpr qsizetype kMacBytes = crypto_secretbox_MACBYTES;

[[noreturn]] void unreadable() {
    throw AppError(ErrorNumber::WrongPassword,
                   QStringLiteral("保存的 FTP 口令无法解密，请在“FTP设定”中重新输入口令"));
}
} // namespace

SecretBox::SecretBox(const QString& keyFilePath) {
    if (sodium_init() < 0) {
        throw AppError(ErrorNumber::FileAccess, QStringLiteral("加密库不能初始化"));
    }
    InstallationKey::loadOrCreate(keyFilePath, key_);
}

SecretBox::~SecretBox() {
    sodium_memzero(key_.data(), key_.size());
}

bool SecretBox::isSealed(const QString& stored) {
    return stored.startsWith(kPrefix);
}

QString SecretBox::seal(const QString& clear) const {
    const QByteArray message = clear.toUtf8();
    // Room for the nonce, then the MAC and cipher text that crypto_secretbox_easy writes after it:
    // a 5-byte text takes 24 + 16 + 5 = 45 bytes.
    QByteArray sealed(kNonceBytes + kMacBytes + message.size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    // A fresh random nonce on each call, so sealing the same text twice gives two different
    // strings.
    randombytes_buf(out, kNonceBytes);
    crypto_secretbox_easy(out + kNonceBytes,
                          reinterpret_cast<const unsigned char*>(message.constData()),
                          static_cast<unsigned long long>(message.size()), out, key_.data());
    return kPrefix + QString::fromLatin1(sealed.toBase64());
}

QString SecretBox::open(const QString& stored) const {
    if (!isSealed(stored)) {
        return stored;
    }
    const QByteArray::FromBase64Result result = QByteArray::fromBase64Encoding(
        stored.mid(kPrefix.size()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray& decoded = result.decoded;
    // A value too short to hold a nonce and a MAC cannot be sealed; the check also keeps the
    // message size below from going negative.
    if (!result || decoded.size() < kNonceBytes + kMacBytes) {
        unreadable();
    }
    const auto* in = reinterpret_cast<const unsigned char*>(decoded.constData());
    QByteArray message(decoded.size() - kNonceBytes - kMacBytes, '\0');
    if (crypto_secretbox_open_easy(
            reinterpret_cast<unsigned char*>(message.data()), in + kNonceBytes,
            static_cast<unsigned long long>(decoded.size() - kNonceBytes), in, key_.data()) != 0) {
        unreadable();
    }
    return QString::fromUtf8(message);
}
