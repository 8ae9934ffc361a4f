#include "VerifyOptions.h"

#include "common/CommandLine.h"

VerifyOptions VerifyOptions::parse(const QStringList& arguments) {
    VerifyOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == u"--help" || argument == u"-h") {
            options.helpWanted = true;
        } else if (argument == u"--version") {
            options.versionWanted = true;
        } else if (argument == u"--key") {
            StationKey::PublicKey key{};
            if (i + 1 >= arguments.size() || !StationKey::fromText(arguments.at(i + 1), key)) {
                CommandLine::refuse(QStringLiteral(
                    "--key needs a public key of 64 hex digits (tester --public-key)"));
            }
            options.key = key;
            ++i;
        } else if (argument.startsWith(u'-')) {
            CommandLine::refuse("unknown option \"" + argument + "\"");
        } else if (!options.file.isEmpty()) {
            CommandLine::refuse("unexpected argument \"" + argument + "\"");
        } else {
            options.file = argument;
        }
    }
    if (options.file.isEmpty() && !options.helpWanted && !options.versionWanted) {
        CommandLine::refuse(QStringLiteral("no record file given"));
    }
    return options;
}

QString VerifyOptions::usage() {
    return QStringLiteral(
        "Usage: tester-verify FILE [--key PUBLIC_KEY]\n"
        "Checks the seals of a record file (.mdb) written by the tester program: recomputes the\n"
        "chain of record seals and checks the signature on its head.\n"
        "\n"
        "  --key PUBLIC_KEY  the station's public key, as `tester --public-key` prints it on the\n"
        "                    station; without it the key the file names is used, which shows\n"
        "                    that the file is consistent but not which station wrote it\n"
        "  --version         show the version\n"
        "  --help            show this text\n"
        "\n"
        "Exit status: 0 intact, 1 not intact (or never sealed), 2 unreadable or not a record "
        "file.\n");
}
