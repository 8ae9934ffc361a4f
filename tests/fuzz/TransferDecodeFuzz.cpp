// The receiver's decoder with any command line and any received bytes: the options are taken or
// refused with a message, decoding undoes the stations' scrambling whatever the key, and the
// UTF-8 output of a text the stations could have written is that text.

#include "FuzzCheck.h"

#include "DecodeOptions.h"
#include "TransferDecoder.h"

#include "common/CodePage936.h"
#include "transfer/TransferFiles.h"

#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <stdexcept>
#include <string>

namespace {

// Caps the fuzzed command line at four arguments, each of up to 32 bytes.
constexpr int kMostArguments = 4;

// Parsing must either give options that ask for help or the version or name an input, or throw
// invalid_argument with a non-empty message; any other exception escapes and stops the fuzzer.
void checkCommandLine(FuzzedDataProvider& input) {
    QStringList arguments;
    const int count = input.ConsumeIntegralInRange(0, kMostArguments);
    for (int i = 0; i < count; ++i) {
        const std::string argument = input.ConsumeRandomLengthString(32);
        arguments << QString::fromUtf8(argument.data(), qsizetype(argument.size()));
    }
    try {
        const DecodeOptions options = DecodeOptions::parse(arguments);
        fuzzCheck(options.helpWanted || options.versionWanted || !options.input.isEmpty(),
                  "a command line that is taken names its input");
    } catch (const std::invalid_argument& error) {
        fuzzCheck(error.what()[0] != '\0', "a refused command line says why");
    }
}

// Bytes that are not well-formed UTF-8 come back changed from the fromUtf8 and toUtf8 round trip,
// so equality means valid UTF-8.
bool isUtf8(const QByteArray& bytes) {
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    checkCommandLine(input);
    const auto key = input.ConsumeIntegral<quint8>();
    const std::string rest = input.ConsumeRemainingBytesAsString();
    const QByteArray received(rest.data(), qsizetype(rest.size()));

    // With the third argument false the output stays in the received encoding, so its length must
    // match and a second decode with the same key must restore the received bytes.
    const QByteArray text = TransferDecoder::decode(received, key, false);
    fuzzCheck(text.size() == received.size(), "decoding keeps the length");
    fuzzCheck(TransferDecoder::decode(text, key, false) == received,
              "decoding twice gives the received bytes");
    fuzzCheck(isUtf8(TransferDecoder::decode(received, key, true)), "UTF-8 output is UTF-8");

    // Only received bytes that read as code page 936 text and encode back count as a text a
    // station could have sent; scrambling that with the stations' routine must decode to its
    // UTF-8.
    const QString written = CodePage936::decode(received);
    if (CodePage936::canEncode(written)) {
        const QByteArray sent =
            TransferFiles::ScrambleTransferFile(CodePage936::encode(written), key);
        fuzzCheck(TransferDecoder::decode(sent, key, true) == written.toUtf8(),
                  "a station's text decodes to that text");
    }
    return 0;
}
