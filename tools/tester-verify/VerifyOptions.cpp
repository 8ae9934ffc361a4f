/*
 * Parses the tester-verify arguments in one pass, then checks how they combine. Each option that
 * takes a value consumes it by moving the index on, and the one argument without a leading dash
 * becomes the file. Every problem goes through CommandLine::refuse. After the loop, --central
 * rules out a file and --key, --station needs --central, and either a file or --central is
 * required unless help or version was asked for.
 */
#include "VerifyOptions.h"

#include "common/CommandLine.h"

VerifyOptions VerifyOptions::parse(const QStringList& arguments) {
    VerifyOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // Help and version only set flags. The later combination checks still apply, except that
        // the missing-file check is skipped, so "--help --station x" is still refused.
        if (argument == u"--help" || argument == u"-h") {
            options.helpWanted = true;
        } else if (argument == u"--version") {
            options.versionWanted = true;
        } else if (argument == u"--key") {
            // Zero-initialized, and only stored in the options once fromText accepts the text.
            StationKey::PublicKey key{};
            // Refused both when no value follows and when the value is not a readable key.
            if (i + 1 >= arguments.size() || !StationKey::fromText(arguments.at(i + 1), key)) {
                CommandLine::refuse(QStringLiteral(
                    "--key needs a public key of 64 hex digits (tester --public-key)"));
            }
            options.key = key;
            // Skips the key text that was just consumed.
            ++i;
        } else if (argument == u"--central" || argument == u"--station") {
            // An empty value counts as missing. A repeated --central or --station overwrites the
            // earlier value, and the ++i in the assignment below consumes it.
            if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty()) {
                CommandLine::refuse(argument + QStringLiteral(" needs a value"));
            }
            (argument == u"--central" ? options.central : options.station) = arguments.at(++i);
        } else if (argument.startsWith(u'-')) {
            // A lone "-" also lands here as an unknown option.
            CommandLine::refuse("unknown option \"" + argument + "\"");
        } else if (!options.file.isEmpty()) {
            // Only one file is taken, so a second positional argument is refused.
            CommandLine::refuse("unexpected argument \"" + argument + "\"");
        } else {
            options.file = argument;
        }
    }
    // The checks run in this order, and the first one that applies gives the message.
    if (!options.central.isEmpty() && (!options.file.isEmpty() || options.key)) {
        CommandLine::refuse(QStringLiteral("--central checks the server, not a file: it takes no "
                                           "FILE and no --key (the stations' keys are on the "
                                           "server)"));
    }
    if (!options.station.isEmpty() && options.central.isEmpty()) {
        CommandLine::refuse(QStringLiteral("--station goes with --central"));
    }
    // Reached only when neither a file nor --central was given, and neither help nor version was
    // asked for.
    if (options.file.isEmpty() && options.central.isEmpty() && !options.helpWanted &&
        !options.versionWanted) {
        CommandLine::refuse(QStringLiteral("no record file given"));
    }
    return options;
}

// Printed as it stands for --help.
QString VerifyOptions::usage() {
    return QStringLiteral(
        "Usage: tester-verify FILE [--key PUBLIC_KEY]\n"
        "       tester-verify --central CONNINFO [--station NAME]\n"
        "Checks the seals of a record file (.mdb) written by the tester program: recomputes the\n"
        "chain of record seals and checks the signature on its head.\n"
        "\n"
        "  --key PUBLIC_KEY  the station's public key, as `tester --public-key` prints it on the\n"
        "                    station; without it the key the file names is used, which shows\n"
        "                    that the file is consistent but not which station wrote it\n"
        "  --central CONNINFO  check the seal chains the central database holds, per station\n"
        "                    and chain, against the keys the stations registered there;\n"
        "                    CONNINFO is a libpq connection string such as\n"
        "                    \"host=db dbname=central user=auditor\" or \"service=central\";\n"
        "                    the password comes from the password file (PGPASSFILE,\n"
        "                    ~/.pgpass) or the service file, never the command line; a role of\n"
        "                    central_reader is enough\n"
        "  --station NAME    with --central: only this station\n"
        "  --version         show the version\n"
        "  --help            show this text\n"
        "\n"
        "Exit status: 0 intact, 1 not intact (or never sealed), 2 unreadable or not a record "
        "file.\n");
}
