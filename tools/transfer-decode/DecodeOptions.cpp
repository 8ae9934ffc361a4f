/*
 * Turns the transfer-decode arguments into a DecodeOptions, starting from the stations' default
 * key and filling in flags, a --key value and a single input file as they come. Anything it cannot
 * use is refused through CommandLine::refuse, which main reports with exit code 2. usage builds
 * the help text, filling in the same default key that parse starts from.
 */
#include "DecodeOptions.h"

#include "common/CommandLine.h"
#include "transfer/TransferKey.h"

#include <optional>

DecodeOptions DecodeOptions::parse(const QStringList& arguments) {
    DecodeOptions options;
    // Set before the loop so a --key anywhere overrides it; if --key appears twice, the last one
    // wins.
    options.key = TransferKey::defaultKey();
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // Parsing goes on after --help or --version, so a later unusable argument is still
        // refused.
        if (argument == u"--help" || argument == u"-h") {
            options.helpWanted = true;
        } else if (argument == u"--version") {
            options.versionWanted = true;
        } else if (argument == u"--utf8") {
            options.utf8 = true;
        } else if (argument == u"--key") {
            if (i + 1 >= arguments.size()) {
                CommandLine::refuse(QStringLiteral("--key needs a value"));
            }
            // The value is consumed here, so "--key -5" goes to TransferKey::parse rather than
            // being taken as an unknown option.
            const QString& value = arguments.at(++i);
            const std::optional<quint8> key = TransferKey::parse(value);
            if (!key) {
                CommandLine::refuse("--key needs a number 0 to 255, not \"" + value + "\"");
            }
            options.key = *key;
        } else if (argument.startsWith(u'-') && argument != u"-") {
            CommandLine::refuse("unknown option \"" + argument + "\"");
        } else if (!options.input.isEmpty()) {
            CommandLine::refuse("one file at a time, not \"" + argument + "\" as well");
        } else {
            options.input = argument;
        }
    }
    // Help and version need no file; every other run must name one.
    if (!options.helpWanted && !options.versionWanted && options.input.isEmpty()) {
        CommandLine::refuse(
            QStringLiteral("which file? Give the received .dat file, or - for the standard input"));
    }
    return options;
}

QString DecodeOptions::usage() {
    return QStringLiteral(
               "usage: transfer-decode [--key N] [--utf8] FILE\n"
               "\n"
               "Turns a test-record file received from a tester station (a .dat file) back into\n"
               "its text and writes the text to the standard output.\n"
               "\n"
               "  FILE      the received file; - reads the standard input\n"
               "  --key N   the one-byte key the stations scramble with, 0 to 255\n"
               "            (default %1, the stations' default; config.ini [transfer] "
               "ScrambleKey)\n"
               "  --utf8    write the text in UTF-8 instead of code page 936 (GBK)\n"
               "  --version show the version\n"
               "  --help    show this text\n")
        .arg(TransferKey::defaultKey());
}
