/*
 * Runs the built transfer-decode program as a child process and checks its standard output,
 * standard error and exit status. A golden text scrambled with TransferFiles::ScrambleTransferFile
 * must decode back to the same bytes, or to iconv's GBK-to-UTF-8 conversion of them when --utf8 is
 * given. Another key comes in through --key, and a dash makes the program read standard input. A
 * bad command line gives status 2 with a single error line; a file that cannot be read gives
 * status 1.
 */
#include "support/BuiltFiles.h"
#include "transfer/TransferFiles.h"
#include "transfer/TransferKey.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Decoded {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Input is written and standard input closed before waiting, so the program sees end of input. An
// abnormal exit is reported as -1, so it can never pass as a 0 status.
Decoded decode(const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    process.start(BuiltFiles::program(QStringLiteral("transfer-decode")), arguments);
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(30000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

QByteArray goldenText() {
    QFile file(QStringLiteral(TRANSFER_GOLDEN_DIR "/three_records.wq"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// What another converter makes of the text.
QByteArray iconvToUtf8(const QByteArray& gbk) {
    QProcess iconv;
    iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("GBK"),
                                          QStringLiteral("-t"), QStringLiteral("UTF-8")});
    iconv.write(gbk);
    iconv.closeWriteChannel();
    EXPECT_TRUE(iconv.waitForFinished(30000));
    return iconv.readAllStandardOutput();
}

class TransferDecode : public testing::Test {
protected:
    // Writes the golden text, scrambled with key, to a fixed file name; each call overwrites the
    // same file.
    QString received(quint8 key) {
        const QString path = dir.filePath(QStringLiteral("A0120120315P100.dat"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(TransferFiles::ScrambleTransferFile(goldenText(), key));
        return path;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(TransferDecode, AReceivedFileGivesBackTheTextInCodePage936OrUtf8) {
    const Decoded gbk = decode({received(TransferKey::defaultKey())});
    EXPECT_EQ(gbk.exitCode, 0) << gbk.err.toStdString();
    EXPECT_EQ(gbk.out, goldenText());

    // The --utf8 output must equal iconv's conversion byte for byte.
    const Decoded utf8 = decode({QStringLiteral("--utf8"), received(TransferKey::defaultKey())});
    EXPECT_EQ(utf8.exitCode, 0);
    EXPECT_EQ(utf8.out, iconvToUtf8(goldenText()));
    EXPECT_TRUE(utf8.out.contains("综合结果:不合格"));
}

TEST_F(TransferDecode, AnotherKeyIsGivenOnTheCommandLine) {
    // The key is given in decimal and matches the one used to scramble the file.
    const Decoded run = decode({QStringLiteral("--key"), QStringLiteral("165"), received(165)});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, goldenText());
}

// The scrambled bytes are fed through standard input, and the dash names no file.
TEST_F(TransferDecode, TheStandardInputIsReadForADash) {
    const Decoded run =
        decode({QStringLiteral("-")},
               TransferFiles::ScrambleTransferFile(goldenText(), TransferKey::defaultKey()));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, goldenText());
}

TEST_F(TransferDecode, HelpTellsTheUsageAndTheDefaultKey) {
    const Decoded run = decode({QStringLiteral("--help")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.startsWith("usage: transfer-decode"));
    EXPECT_TRUE(run.out.contains("default " + QByteArray::number(TransferKey::defaultKey())));
}

TEST_F(TransferDecode, AFileThatCannotBeReadIsAnError) {
    const Decoded run = decode({dir.filePath(QStringLiteral("none.dat"))});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.startsWith("transfer-decode: "));
}

// The cases are an unknown option, a key above 255, a key written in hex, --key with no value, no
// arguments, and two files. Each must give status 2, empty standard output and exactly one line on
// standard error.
TEST_F(TransferDecode, AWrongCommandLineGetsAShortErrorAndStatus2) {
    const QString file = received(TransferKey::defaultKey());
    const QStringList cases[] = {
        {QStringLiteral("--verbose"), file},
        {QStringLiteral("--key"), QStringLiteral("256"), file},
        {QStringLiteral("--key"), QStringLiteral("0x5A"), file},
        {file, QStringLiteral("--key")},
        {},
        {file, file},
    };
    for (const QStringList& arguments : cases) {
        const Decoded run = decode(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.startsWith("transfer-decode: "));
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
    }
}
