/*
 * Converts between Qt strings and GBK through iconv, going through UTF-8 in both directions.
 * encode throws AppError naming the first character GBK cannot hold. decode puts U+FFFD in place
 * of what it cannot read and carries on. canEncode is encode with the exception turned into false.
 * Each call opens and closes its own iconv descriptor.
 */
#include "common/CodePage936.h"

#include "common/AppError.h"

#include <cerrno>
#include <iconv.h>
#include <memory>

namespace {

// One conversion descriptor per call keeps the class free of shared mutable state.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        // iconv_open reports failure with (iconv_t)-1, not with a null descriptor.
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            throw AppError(ErrorNumber::EncodingFailed, QStringLiteral("无法使用代码页 936 转换"));
        }
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts all of in; returns false at the first sequence that cannot be converted, with
    // inLeft pointing at it.
    bool convert(char*& in, size_t& inLeft, QByteArray& out) {
        char buffer[1024];
        while (inLeft > 0) {
            char* outPtr = buffer;
            size_t outLeft = sizeof buffer;
            size_t rc = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer, static_cast<qsizetype>(sizeof buffer - outLeft));
            // E2BIG only means the 1024-byte buffer filled up. What was converted has already been
            // appended, so the loop runs again from where iconv stopped.
            if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
                return false;
            }
        }
        return true;
    }

private:
    iconv_t cd_;
};

} // namespace

QByteArray CodePage936::encode(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    char* in = utf8.data();
    size_t inLeft = static_cast<size_t>(utf8.size());
    QByteArray out;
    Converter converter("GBK", "UTF-8");
    if (!converter.convert(in, inLeft, out)) {
        // On failure `in` points at the sequence that could not be converted, so the first
        // character of the rest is the one named.
        const QString rest = QString::fromUtf8(in, static_cast<qsizetype>(inLeft));
        throw AppError(ErrorNumber::EncodingFailed,
                       QStringLiteral("字符“%1”不能用代码页 936 保存").arg(rest.left(1)));
    }
    return out;
}

QString CodePage936::decode(const QByteArray& bytes) {
    // The copy is needed because iconv takes a non-const input pointer.
    QByteArray copy = bytes;
    char* in = copy.data();
    size_t inLeft = static_cast<size_t>(copy.size());
    QByteArray utf8;
    Converter converter("UTF-8", "GBK");
    while (!converter.convert(in, inLeft, utf8)) {
        utf8.append("\xEF\xBF\xBD");
        // Skip one byte and resume, so each failure adds one U+FFFD. An incomplete sequence at the
        // end of the input is also used up byte by byte until inLeft reaches 0.
        ++in;
        --inLeft;
    }
    return QString::fromUtf8(utf8);
}

bool CodePage936::canEncode(const QString& text) {
    try {
        encode(text);
        return true;
    } catch (const AppError&) {
        return false;
    }
}
