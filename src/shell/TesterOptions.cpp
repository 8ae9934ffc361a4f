/*
 * Turns the arguments after the program name into the flags and folder the start-up reads; the
 * flags can be combined, and anything unrecognised is refused. For example, "--appdir /data
 * --version" gives appDir "/data" with versionWanted set, while "-x" is an unknown option and
 * "foo" an unexpected argument.
 */
#include "shell/TesterOptions.h"

#include "common/CommandLine.h"

// The options start as all false with an empty appDir, so an empty argument list means the default
// data folder and no early answer. A repeated flag just sets it again, and a repeated --appdir
// keeps the last folder.
TesterOptions TesterOptions::parse(const QStringList& arguments) {
    TesterOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == u"--help" || argument == u"-h") {
            options.helpWanted = true;
        } else if (argument == u"--version") {
            options.versionWanted = true;
        } else if (argument == u"--public-key") {
            options.publicKeyWanted = true;
        } else if (argument == u"--appdir") {
            // An empty folder name would silently mean the working folder.
            if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty()) {
                CommandLine::refuse(QStringLiteral("--appdir needs a folder"));
            }
            // The pre-increment uses up the folder so the loop does not read it as an argument.
            // Only emptiness is checked, so "--appdir -d" takes "-d" as the folder.
            options.appDir = arguments.at(++i);
        } else if (argument.startsWith(u'-')) {
            CommandLine::refuse("unknown option \"" + argument + "\"");
        } else {
            CommandLine::refuse("unexpected argument \"" + argument + "\"");
        }
    }
    return options;
}

QString TesterOptions::usage() {
    return QStringLiteral(
        "Usage: tester [--appdir DIR]\n"
        "The control program of the electrical-safety comprehensive tester.\n"
        "\n"
        "  --appdir DIR   keep the data files (sysset.mdb, sendtmp.mdb, config.ini, help.rtf,\n"
        "                 the templates) in DIR, taken as it is; default: the user's own data\n"
        "                 folder ($XDG_DATA_HOME/tester, else ~/.local/share/tester), which the\n"
        "                 files shipped with the program seed on the first start\n"
        "  --public-key   show the station's public key, which checks the seals of the record\n"
        "                 files this station writes (tester-verify --key), and its fingerprint\n"
        "  --version      show the version\n"
        "  --help         show this text\n");
}
