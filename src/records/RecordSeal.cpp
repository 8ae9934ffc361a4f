#include "records/RecordSeal.h"

#include "common/AppError.h"

#include <algorithm>
#include <openssl/evp.h>

namespace {
// OpenSSL's SHA-256 uses the processor's SHA instructions where it has them, which is what lets
// a million records be checked in seconds. The digest and its context are made once per thread:
// making them per record would cost more than the hashing.
class Sha256 {
public:
    Sha256() : digest_(EVP_MD_fetch(nullptr, "SHA256", nullptr)), context_(EVP_MD_CTX_new()) {}
    ~Sha256() {
        EVP_MD_CTX_free(context_);
        EVP_MD_free(digest_);
    }
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void start() { check(EVP_DigestInit_ex2(context_, digest_, nullptr)); }
    void add(const void* data, std::size_t size) { check(EVP_DigestUpdate(context_, data, size)); }
    void finish(RecordSeal::Seal& seal) {
        check(EVP_DigestFinal_ex(context_, seal.data(), nullptr));
    }

private:
    static void check(int result) {
        if (result != 1) {
            throw AppError(ErrorNumber::FileAccess, QStringLiteral("加密库不能初始化"));
        }
    }

    EVP_MD* digest_;
    EVP_MD_CTX* context_;
};
} // namespace

RecordSeal::Seal RecordSeal::of(const Seal& previous, qint64 rowid,
                                std::string_view canonicalColumns) {
    thread_local Sha256 sha256;
    std::array<unsigned char, 8> row{};
    const auto value = static_cast<quint64>(rowid);
    for (std::size_t i = 0; i < row.size(); ++i) {
        row[i] = static_cast<unsigned char>(value >> (56 - 8 * i));
    }
    Seal seal{};
    sha256.start();
    sha256.add(previous.data(), previous.size());
    sha256.add(row.data(), row.size());
    sha256.add(canonicalColumns.data(), canonicalColumns.size());
    sha256.finish(seal);
    return seal;
}

bool RecordSeal::fromBytes(std::string_view bytes, Seal& seal) {
    if (bytes.size() != kBytes) {
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), seal.begin());
    return true;
}

std::string_view RecordSeal::bytes(const Seal& seal) {
    return {reinterpret_cast<const char*>(seal.data()), seal.size()};
}
