// transfer-decode: turns a received .dat file back into the text report it was made from.

#include "DecodeOptions.h"
#include "TransferDecoder.h"

#include "common/BuildVersion.h"
#include "common/CommandLine.h"

#include <QFile>
#include <cstdio>
#include <stdexcept>

namespace {
void printError(const QString& message) {
    std::fprintf(stderr, "transfer-decode: %s\n", message.toLocal8Bit().constData());
}

// On failure, bytes is left unchanged and the error has already been printed.
bool readInput(const QString& input, QByteArray& bytes) {
    QFile file;
    // The comma operator sets the file name before open; "-" wraps stdin instead.
    const bool opened = input == u"-" ? file.open(stdin, QIODevice::ReadOnly)
                                      : (file.setFileName(input), file.open(QIODevice::ReadOnly));
    if (!opened) {
        printError(input + ": " + file.errorString());
        return false;
    }
    // An empty input gives an empty array, which is still decoded and written.
    bytes = file.readAll();
    return true;
}
} // namespace

int main(int argc, char** argv) {
    DecodeOptions options;
    try {
        options = DecodeOptions::parse(CommandLine::arguments(argc, argv));
    } catch (const std::invalid_argument& error) {
        printError(QString::fromStdString(error.what()) + " (see --help)");
        return 2;
    }
    if (options.helpWanted) {
        std::fputs(DecodeOptions::usage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (options.versionWanted) {
        std::fputs(BuildVersion::line(QStringLiteral("transfer-decode")).toLocal8Bit().constData(),
                   stdout);
        return 0;
    }
    QByteArray received;
    if (!readInput(options.input, received)) {
        return 1;
    }
    const QByteArray text = TransferDecoder::decode(received, options.key, options.utf8);
    // Both the byte count and fflush are checked, so an error that only shows when the buffered
    // output is flushed is still reported as exit code 1.
    const bool written = std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()),
                                     stdout) == static_cast<size_t>(text.size()) &&
                         std::fflush(stdout) == 0;
    if (!written) {
        printError(QStringLiteral("cannot write the standard output"));
        return 1;
    }
    return 0;
}
