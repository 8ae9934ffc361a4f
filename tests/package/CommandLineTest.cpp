/*
 * Runs each built program as a separate process, with no display and no Qt platform set, and
 * checks what reaches its standard output, its standard error and its exit status. The run helper
 * starts the program through BuiltFiles, closes its input, waits up to 30 seconds and collects
 * both streams. Help and version must succeed on the standard output alone. The tester's public
 * key option must make one station key in a temporary configuration folder and refuse it once
 * group may read it. Every unusable command line must end with status 2 and a single error line.
 */
#include "common/BuildVersion.h"
#include "support/BuiltFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// exitCode -1 marks a run that did not exit normally, which no expected status of 0, 1 or 2 can
// match.
struct Finished {
    int exitCode = -1;
    QString out;
    QString err;
};

// As on a server or a CI machine: no display, and no platform chosen for Qt either, so a
// program that made its application object before reading the command line would abort.
QProcessEnvironment withoutDisplay() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QLatin1String(name));
    }
    return environment;
}

Finished run(const QString& program, const QStringList& arguments,
             const QProcessEnvironment& environment = withoutDisplay()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(BuiltFiles::program(program), arguments);
    // Closing the write channel gives the child an end of input at once, so a program that reads
    // its standard input never waits on it until the timeout.
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    // A crash or kill is recorded as -1 rather than as whatever exitCode reports for an abnormal
    // end.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

// The four programs that every help and version check covers; the refusal cases name their own
// programs.
const char* const kPrograms[] = {"tester", "tester-sim", "transfer-decode", "tester-verify"};

TEST(CommandLine, HelpDescribesTheOptionsOnTheStandardOutput) {
    for (const char* name : kPrograms) {
        const Finished help = run(QLatin1String(name), {QStringLiteral("--help")});
        EXPECT_EQ(help.exitCode, 0) << name << help.err.toStdString();
        EXPECT_TRUE(help.out.contains(QStringLiteral("--version"))) << name;
        EXPECT_TRUE(help.out.contains(QStringLiteral("--help"))) << name;
        EXPECT_TRUE(help.err.isEmpty()) << name << help.err.toStdString();
    }
}

TEST(CommandLine, VersionIsTheOneTheBuildFixed) {
    ASSERT_FALSE(BuildVersion::text().isEmpty());
    // The version must begin with a digit, and each program must print exactly its name, a space,
    // that text and one newline.
    EXPECT_TRUE(BuildVersion::text().front().isDigit()) << BuildVersion::text().toStdString();
    for (const char* name : kPrograms) {
        const Finished version = run(QLatin1String(name), {QStringLiteral("--version")});
        EXPECT_EQ(version.exitCode, 0) << name << version.err.toStdString();
        EXPECT_EQ(version.out, QLatin1String(name) + u' ' + BuildVersion::text() + u'\n');
    }
}

// The station key is made by the first asking, kept for the next, and refused once others may
// read it.
TEST(CommandLine, PublicKeyShowsTheStationKeyMadeOnceWithItsFingerprint) {
    QTemporaryDir config;
    QProcessEnvironment environment = withoutDisplay();
    // Pointing XDG_CONFIG_HOME at a fresh folder keeps the key out of the real configuration and
    // puts it where the test looks, at tester/station.key.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    const Finished first =
        run(QStringLiteral("tester"), {QStringLiteral("--public-key")}, environment);
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    // Expected: 64 lowercase hex digits, then a fingerprint of four groups of four hex digits
    // joined by hyphens, each on its own line.
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("^[0-9a-f]{64}\nfingerprint [0-9a-f]{4}(-[0-9a-f]{4}){3}\n$"))
                    .match(first.out)
                    .hasMatch())
        << first.out.toStdString();
    const QString keyFile = config.filePath(QStringLiteral("tester/station.key"));
    // 32 bytes fits the 64 hex digits shown, and the second run must print the same text, so the
    // stored key is reused rather than made again.
    EXPECT_EQ(QFileInfo(keyFile).size(), 32);
    EXPECT_EQ(run(QStringLiteral("tester"), {QStringLiteral("--public-key")}, environment).out,
              first.out);

    // Adding group read keeps the owner's rights but lets others read the file, which must turn
    // the next run into status 1, nothing on the standard output, and advice naming chmod 600.
    ASSERT_TRUE(
        QFile::setPermissions(keyFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const Finished refused =
        run(QStringLiteral("tester"), {QStringLiteral("--public-key")}, environment);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.out.isEmpty());
    EXPECT_TRUE(refused.err.contains(QStringLiteral("chmod 600"))) << refused.err.toStdString();
}

// A command line a program cannot use gets one short line on the standard error, naming what
// was wrong, and exit status 2; nothing else starts.
TEST(CommandLine, AnUnusableCommandLineGetsAShortErrorAndStatus2) {
    struct Case {
        const char* program;
        QStringList arguments;
        const char* named; // what the error names
    };
    // Covers unknown options, a Qt option (-platform), --appdir with no value and with an empty
    // value, stray arguments, --speed without --link, missing files, a second file, and values for
    // --key, --central and --station that must be refused.
    const Case cases[] = {
        {"tester", {QStringLiteral("--bogus")}, "--bogus"},
        {"tester", {QStringLiteral("-platform"), QStringLiteral("xcb")}, "-platform"},
        {"tester", {QStringLiteral("--appdir")}, "--appdir"},
        {"tester", {QStringLiteral("--appdir"), QString()}, "--appdir"},
        {"tester", {QStringLiteral("stray")}, "stray"},
        {"tester-sim", {QStringLiteral("--bogus")}, "--bogus"},
        {"tester-sim",
         {QStringLiteral("--link"), QStringLiteral("x"), QStringLiteral("--bogus")},
         "--bogus"},
        {"tester-sim", {QStringLiteral("--speed"), QStringLiteral("2")}, "--link"},
        {"transfer-decode", {QStringLiteral("--bogus"), QStringLiteral("a.dat")}, "--bogus"},
        {"transfer-decode", {}, "file"},
        {"tester-verify", {}, "file"},
        {"tester-verify",
         {QStringLiteral("--key"), QStringLiteral("abc"), QStringLiteral("a.mdb")},
         "--key"},
        {"tester-verify", {QStringLiteral("a.mdb"), QStringLiteral("b.mdb")}, "b.mdb"},
        {"tester-verify", {QStringLiteral("--central")}, "--central"},
        {"tester-verify",
         {QStringLiteral("--central"), QStringLiteral("dbname=central"), QStringLiteral("a.mdb")},
         "--central"},
        {"tester-verify", {QStringLiteral("--station"), QStringLiteral("线1")}, "--station"},
    };
    for (const Case& c : cases) {
        const QString context = QLatin1String(c.program) + u' ' + c.arguments.join(u' ');
        const Finished refused = run(QLatin1String(c.program), c.arguments);
        EXPECT_EQ(refused.exitCode, 2) << context.toStdString();
        EXPECT_TRUE(refused.out.isEmpty()) << context.toStdString();
        // The error must begin with the program name and a colon, name the offending argument and
        // hold exactly one newline, so it is one short line.
        EXPECT_TRUE(refused.err.startsWith(QLatin1String(c.program) + u':'))
            << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains(QLatin1String(c.named))) << refused.err.toStdString();
        EXPECT_EQ(refused.err.count(u'\n'), 1) << refused.err.toStdString();
    }
}

} // namespace
