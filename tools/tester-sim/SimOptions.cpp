/*
 * Reads the simulator's command line in one pass. Help and version flags stand alone; every other
 * accepted option takes the next argument as its value, which is converted and range-checked on
 * the spot. A later repeat of an option overwrites the earlier value. Rules between options are
 * checked only after all arguments are read, and they are skipped when help or version was asked
 * for. Each refusal goes through CommandLine::refuse with a message for the operator.
 */
#include "SimOptions.h"

#include "common/CommandLine.h"

#include <cmath>
#include <stdexcept>

namespace {
constexpr int kHighestGroup = 99;
// Options that take the following argument as their value; an argument neither listed here nor a
// flag is refused.
const QStringList kValuedOptions = {QStringLiteral("--link"),       QStringLiteral("--fail"),
                                    QStringLiteral("--speed"),      QStringLiteral("--auto-start"),
                                    QStringLiteral("--group-file"), QStringLiteral("--sysset"),
                                    QStringLiteral("--group")};

double positiveNumber(const QString& option, const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    // "0.5" passes, while "0", "-2" or text that is not a number is refused; isfinite also keeps
    // out infinity or NaN should the conversion produce one.
    if (!ok || !std::isfinite(value) || value <= 0) {
        CommandLine::refuse(option + " needs a number above 0, not \"" + text + "\"");
    }
    return value;
}

int groupNumberFrom(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    // For example, "0" and "100" are refused, and so is text that is not a number.
    if (!ok || value < 1 || value > kHighestGroup) {
        CommandLine::refuse("--group needs a group number 1 to 99, not \"" + text + "\"");
    }
    return value;
}

// Cross-option rules, checked once every option has been read.
void checkCombination(const SimOptions& options) {
    // With help or version no link is needed, so no other combination rule applies.
    if (options.helpWanted || options.versionWanted) {
        return;
    }
    if (options.linkPath.isEmpty()) {
        CommandLine::refuse("--link PATH is required");
    }
    if (!options.groupFile.isEmpty() && !options.syssetPath.isEmpty()) {
        CommandLine::refuse("--group-file and --sysset choose the group in two ways; give one");
    }
    // --group is allowed alone or with --sysset, since both read a settings database; only a group
    // file has no rows to pick.
    if (options.groupNumber && !options.groupFile.isEmpty()) {
        CommandLine::refuse("--group picks a row of sysset.mdb, not of a group file");
    }
}
} // namespace

SimOptions SimOptions::parse(const QStringList& arguments) {
    SimOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& option = arguments.at(i);
        if (option == u"--help" || option == u"-h") {
            options.helpWanted = true;
            continue;
        }
        if (option == u"--version") {
            options.versionWanted = true;
            continue;
        }
        // An argument starting with '-' is reported as an unknown option, any other as an
        // unexpected argument.
        if (!kValuedOptions.contains(option)) {
            CommandLine::refuse(
                (option.startsWith(u'-') ? "unknown option \"" : "unexpected argument \"") +
                option + "\"");
        }
        // A valued option given as the last argument, such as a lone "--link", has no value.
        if (i + 1 >= arguments.size()) {
            CommandLine::refuse(option + " needs a value");
        }
        // The pre-increment consumes the value so the loop does not read it as an option; a value
        // starting with '-' is still taken, so "--link --help" sets the link path to "--help".
        const QString& value = arguments.at(++i);
        if (option == u"--link") {
            options.linkPath = value;
        } else if (option == u"--fail") {
            try {
                // A repeated --fail replaces the whole earlier plan rather than adding to it.
                options.failures = FailurePlan::parse(value);
            } catch (const std::invalid_argument& error) {
                // FailurePlan's own message is kept after the option name.
                CommandLine::refuse("--fail: " + QString::fromStdString(error.what()));
            }
        } else if (option == u"--speed") {
            options.speed = positiveNumber(option, value);
        } else if (option == u"--auto-start") {
            options.autoStartSeconds = positiveNumber(option, value);
        } else if (option == u"--group-file") {
            options.groupFile = value;
        } else if (option == u"--sysset") {
            options.syssetPath = value;
        } else { // --group, the last of the valued options
            // Only --group can reach this branch, since the list check above let through valued
            // options alone.
            options.groupNumber = groupNumberFrom(value);
        }
    }
    checkCombination(options);
    return options;
}

QString SimOptions::usage() {
    return QStringLiteral(
        "Usage: tester-sim --link PATH [options]\n"
        "Simulates the safety tester on a pseudo-terminal; PATH becomes a symbolic link to it.\n"
        "Every command and frame received (<) and sent (>) is printed as a line of hex.\n"
        "\n"
        "  --link PATH         where to put the link to the serial device (a stale link is\n"
        "                      replaced; the link is removed on exit)\n"
        "  --fail LIST         items that fail: slots 1-6 and kind names (ground, insulation,\n"
        "                      withstand, leakage, power, startup), e.g. --fail 2,4 or\n"
        "                      --fail leakage\n"
        "  --speed X           simulated time runs X times as fast (default 1)\n"
        "  --auto-start N      start a test at the tester itself every N real seconds\n"
        "  --group-file PATH   initial group from a 51-byte parameter frame, raw or as hex text\n"
        "  --sysset PATH       initial group from this settings database (its active group,\n"
        "                      SoftSet GroupNow); default: the shipped sysset.mdb\n"
        "  --group N           take group N (1-99) of the sysset.mdb instead of its active one\n"
        "  --version           show the version\n"
        "  --help              show this text\n"
        "\n"
        "Without --group-file, --sysset or a shipped sysset.mdb the tester starts\n"
        "with a built-in copy of the default group 1.\n");
}
