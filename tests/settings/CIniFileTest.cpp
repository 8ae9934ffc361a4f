/*
 * Checks CIniFile against files in a temporary folder. It covers how ReadInt and ReadString find
 * section and key names and how they report a missing file or key in ErrorMsg. It also covers how
 * WriteString changes only the line it must, keeping line endings and unrelated bytes. Values are
 * stored as code page 936 bytes, and writes that cannot be stored faithfully or cannot finish
 * leave the old file untouched. Each test gets a fresh fixture, so its file is absent until the
 * test writes it.
 */
#include "settings/CIniFile.h"
#include "common/CodePage936.h"
#include "support/WithoutPermissionOverride.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

// These are the exact ErrorMsg texts CIniFile sets, and the tests compare them character for
// character.
const QString CannotRead = QStringLiteral("不能读取");
const QString WriteFailed = QStringLiteral("写入失败");
const QString NoFileGiven = QStringLiteral("没有指定 INI 文件");

// An ASSERT that fails here returns only from this helper, though the failure is still recorded
// for the test.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A missing file reads as a marker that differs from any expected contents, including an empty
// file.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class IniFileTest : public ::testing::Test {
protected:
    // path is declared after dir, so it is built from an already created folder. QTemporaryDir
    // removes that folder and its contents when the fixture ends.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("config.ini"));

    // Gives a CIniFile pointed at file through SpecifyIni, which is the only setup the tests do
    // before reading or writing.
    CIniFile iniAt(const QString& file) {
        CIniFile ini;
        ini.SpecifyIni(file);
        return ini;
    }
};

// cannotRead says whether ReadInt must leave the CannotRead message; otherwise ErrorMsg must stay
// empty.
struct IntCase {
    const char* name;
    std::optional<QByteArray> file; // nothing: no file at all
    const char* key;
    qint32 expected;
    bool cannotRead;
};

class ReadIntTest : public IniFileTest, public ::testing::WithParamInterface<IntCase> {};

TEST_P(ReadIntTest, FollowsTheTwoReadRule) {
    const IntCase& c = GetParam();
    if (c.file) {
        writeBytes(path, *c.file);
    }
    CIniFile ini = iniAt(path);
    EXPECT_EQ(ini.ReadInt(QStringLiteral("system"), QString::fromLatin1(c.key)), c.expected);
    EXPECT_EQ(ini.ErrorMsg, c.cannotRead ? CannotRead : QString());
}

// Blanks and letter case in names are ignored, and "12abc" reads its leading digits as 12. "abc"
// and "-5" read 0 with no message. A missing file, section or key, an empty value, or a key found
// only before any section reads 0 with CannotRead, so only the message tells a stored zero from an
// absent one. 99999999999 saturates to the largest qint32, and only the first of duplicate keys or
// sections counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadIntTest,
    ::testing::Values(
        IntCase{"NoFile", std::nullopt, "autosave", 0, true},
        IntCase{"StoredZero", "[system]\r\nautoadd=0\r\n", "autoadd", 0, false},
        IntCase{"StoredOne", "[system]\r\nScannersType=1\r\n", "ScannersType", 1, false},
        IntCase{"Letters", "[system]\r\nautosave=abc\r\n", "autosave", 0, false},
        IntCase{"KeyAbsent", "[system]\r\nautoadd=1\r\n", "autosave", 0, true},
        IntCase{"EmptyFile", "", "autosave", 0, true},
        IntCase{"SectionAbsent", "[other]\r\nautosave=1\r\n", "autosave", 0, true},
        IntCase{"KeyOnlyBeforeAnySection", "autosave=1\r\n[system]\r\n", "autosave", 0, true},
        IntCase{"EmptyValueReadsAsAbsent", "[system]\r\nautosave=\r\n", "autosave", 0, true},
        IntCase{"NamesInAnyCaseAndBlanks", "[ SYSTEM ]\r\n  AutoSave\t=  12abc  \r\n", "autosave",
                12, false},
        IntCase{"SignIsNotADigit", "[system]\r\nautosave=-5\r\n", "autosave", 0, false},
        IntCase{"TooLargeSaturates", "[system]\r\nautosave=99999999999\r\n", "autosave",
                std::numeric_limits<qint32>::max(), false},
        IntCase{"CommentIsNoKey", "[system]\r\n;autosave=1\r\n", "autosave", 0, true},
        IntCase{"FirstOfDuplicateKeys", "[system]\nautosave=7\nautosave=8\n", "autosave", 7, false},
        IntCase{"FirstOfDuplicateSections", "[system]\nautoadd=1\n[system]\nautosave=8\n",
                "autosave", 0, true},
        IntCase{"LastLineWithoutNewline", "[system]\nautosave=1", "autosave", 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A successful read leaves ErrorMsg as it was, so a caller must clear it beforehand to see a new
// failure. A CIniFile never given a path reads 0 with CannotRead.
TEST_F(IniFileTest, ReadIntLeavesAnEarlierMessageOnSuccessAndNeedsNoPath) {
    writeBytes(path, "[system]\r\nautosave=1\r\n");
    CIniFile ini = iniAt(path);
    ini.ErrorMsg = QStringLiteral("earlier");
    EXPECT_EQ(ini.ReadInt(QStringLiteral("system"), QStringLiteral("autosave")), 1);
    EXPECT_EQ(ini.ErrorMsg, QStringLiteral("earlier"));

    CIniFile noPath;
    EXPECT_EQ(noPath.ReadInt(QStringLiteral("system"), QStringLiteral("autosave")), 0);
    EXPECT_EQ(noPath.ErrorMsg, CannotRead);
}

// Unlike ReadInt, ReadString on a missing file returns empty and clears ErrorMsg. Without any path
// it reports NoFileGiven instead.
TEST_F(IniFileTest, ReadStringWithoutFileOrPath) {
    CIniFile ini = iniAt(path);
    ini.ErrorMsg = QStringLiteral("earlier");
    EXPECT_EQ(ini.ReadString(QStringLiteral("system"), QStringLiteral("savepath"), 100), QString());
    EXPECT_EQ(ini.ErrorMsg, QString());

    CIniFile noPath;
    EXPECT_EQ(noPath.ReadString(QStringLiteral("system"), QStringLiteral("savepath"), 100),
              QString());
    EXPECT_EQ(noPath.ErrorMsg, NoFileGiven);
}

TEST_F(IniFileTest, ReadStringCutsAtWholeCharactersWithinSizeMinusOneBytes) {
    // "ab接地": a, b, then two double-byte characters.
    writeBytes(path, "[system]\r\nname = ab\xBD\xD3\xB5\xD8 \r\n");
    // size counts bytes including a terminator, so at most size - 1 bytes come back, and a
    // double-byte character that does not fit whole is dropped. Size 5 keeps four bytes: a, b and
    // both bytes of 接. Size 4 keeps three, and the half character goes. Size 1 or less gives
    // nothing, and the blank after the value is never kept.
    const struct {
        int size;
        QString expected;
    } cases[] = {{-1, QString()},
                 {0, QString()},
                 {1, QString()},
                 {2, QStringLiteral("a")},
                 {3, QStringLiteral("ab")},
                 {4, QStringLiteral("ab")},
                 {5, QStringLiteral("ab接")},
                 {6, QStringLiteral("ab接")},
                 {7, QStringLiteral("ab接地")},
                 {100, QStringLiteral("ab接地")}};
    CIniFile ini = iniAt(path);
    for (const auto& c : cases) {
        EXPECT_EQ(ini.ReadString(QStringLiteral("SYSTEM"), QStringLiteral("Name"), c.size),
                  c.expected)
            << "size " << c.size;
    }
}

TEST_F(IniFileTest, LongSavePathIsStoredWholeAndReadBackCutAtNinetyNineBytes) {
    const QString longPath = QStringLiteral("/data/") + QString(114, QLatin1Char('x'));
    ASSERT_EQ(longPath.size(), 120);
    CIniFile ini = iniAt(path);
    ASSERT_TRUE(ini.WriteString(QStringLiteral("system"), QStringLiteral("savepath"), longPath));
    EXPECT_TRUE(readBytes(path).contains(longPath.toLatin1()));
    // The file keeps all 120 characters, while a read with size 100 returns 99 bytes, which here
    // are 99 characters.
    EXPECT_EQ(ini.ReadString(QStringLiteral("system"), QStringLiteral("savepath"), 100),
              longPath.left(99));
}

TEST_F(IniFileTest, SpecifyIniDropsBlanksAroundThePath) {
    // Blanks around the path are dropped before use, while a path of only blanks counts as none
    // and fails with NoFileGiven.
    CIniFile padded = iniAt(QStringLiteral("  ") + path + QStringLiteral("   "));
    ASSERT_TRUE(padded.WriteString(QStringLiteral("system"), QStringLiteral("autoadd"),
                                   QStringLiteral("1")));
    // Writing to a new file creates the section and the key, each on a line ending in CRLF.
    EXPECT_EQ(readBytes(path), QByteArray("[system]\r\nautoadd=1\r\n"));

    CIniFile blanks = iniAt(QStringLiteral("    "));
    EXPECT_FALSE(blanks.WriteString(QStringLiteral("system"), QStringLiteral("autoadd"),
                                    QStringLiteral("1")));
    EXPECT_EQ(blanks.ErrorMsg, NoFileGiven);
}

struct WriteCase {
    const char* name;
    std::optional<QByteArray> before; // nothing: no file
    const char* section;
    const char* key;
    const char* value;
    QByteArray after;
};

class WriteStringTest : public IniFileTest, public ::testing::WithParamInterface<WriteCase> {};

// Each write must succeed with an empty ErrorMsg, leave exactly the expected bytes, and read back
// as the value written.
TEST_P(WriteStringTest, ChangesOnlyTheLineItMust) {
    const WriteCase& c = GetParam();
    if (c.before) {
        writeBytes(path, *c.before);
    }
    CIniFile ini = iniAt(path);
    ASSERT_TRUE(ini.WriteString(QString::fromLatin1(c.section), QString::fromLatin1(c.key),
                                QString::fromLatin1(c.value)));
    EXPECT_EQ(ini.ErrorMsg, QString());
    EXPECT_EQ(readBytes(path), c.after);
    EXPECT_EQ(ini.ReadString(QString::fromLatin1(c.section), QString::fromLatin1(c.key), 255),
              QString::fromLatin1(c.value));
}

// A new or empty file gets CRLF lines, while a file whose lines end in LF gets LF for added lines
// too. A replaced line keeps the key's spelling and the blanks before the value but drops its
// trailing blank. A new key goes after the last line of its section, ahead of blank lines. Without
// a final newline, the added text is joined by one and ends without one. Unparsable lines stay
// byte for byte, and only the first duplicate section changes.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteStringTest,
    ::testing::Values(
        WriteCase{"NewFileIsCrlf", std::nullopt, "system", "autosave", "1",
                  "[system]\r\nautosave=1\r\n"},
        WriteCase{"ReplacesInPlaceKeepingEverythingElse",
                  "; kept\r\n[a]\r\nx=1\r\n[system]\r\nautosave=0\r\nother = 5 \r\n\r\n", "system",
                  "autosave", "1",
                  "; kept\r\n[a]\r\nx=1\r\n[system]\r\nautosave=1\r\nother = 5 \r\n\r\n"},
        WriteCase{"MatchesNamesInAnyCaseAndKeepsTheirSpelling", "[SYSTEM]\nAutoSave = 0 \n",
                  "system", "autosave", "1", "[SYSTEM]\nAutoSave = 1\n"},
        WriteCase{"AddsKeyAtTheEndOfItsSectionBeforeBlankLines",
                  "[system]\nautosave=1\n\n[ports]\nCom1=/dev/x\n", "system", "autoadd", "1",
                  "[system]\nautosave=1\nautoadd=1\n\n[ports]\nCom1=/dev/x\n"},
        WriteCase{"AddsKeyToLastSectionWithoutFinalNewline", "[system]\r\nautosave=1", "system",
                  "autoadd", "0", "[system]\r\nautosave=1\r\nautoadd=0"},
        WriteCase{"AddsSectionToFileWithoutFinalNewline", "[ports]\nCom1=x", "system", "autosave",
                  "1", "[ports]\nCom1=x\n[system]\nautosave=1"},
        WriteCase{"KeepsGarbageByteForByte",
                  "\x01\x02 garbage\r\nno equals here\r\n=novalue\r\n[broken\r\n\xFF\xFE\x80\n",
                  "system", "autosave", "1",
                  "\x01\x02 garbage\r\nno equals here\r\n=novalue\r\n[broken\r\n\xFF\xFE\x80\n"
                  "[system]\r\nautosave=1\r\n"},
        WriteCase{"ReplacesInFirstOfDuplicateSections",
                  "[system]\nautosave=0\n[system]\nautosave=0\n", "system", "autosave", "1",
                  "[system]\nautosave=1\n[system]\nautosave=0\n"},
        WriteCase{"EmptyFileIsCrlf", "", "system", "autosave", "1", "[system]\r\nautosave=1\r\n"},
        WriteCase{"FileOfOneBlankLineKeepsItsLf", "\n", "system", "autosave", "1",
                  "\n[system]\nautosave=1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniFileTest, ChineseValueIsStoredAsGbkBytesAndReadBack) {
    writeBytes(path, "[system]\r\nsavepath=old\r\n");
    const QString value = QStringLiteral("/home/操作员/测试纪录/接地绝缘.mdb");
    CIniFile ini = iniAt(path);
    ASSERT_TRUE(ini.WriteString(QStringLiteral("system"), QStringLiteral("savepath"), value));
    // The expected bytes are the code page 936 form of the value, and reading it back must give
    // the same QString.
    EXPECT_EQ(readBytes(path), QByteArray("[system]\r\nsavepath=/home/\xB2\xD9\xD7\xF7\xD4\xB1/"
                                          "\xB2\xE2\xCA\xD4\xBC\xCD\xC2\xBC/"
                                          "\xBD\xD3\xB5\xD8\xBE\xF8\xD4\xB5.mdb\r\n"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("system"), QStringLiteral("savepath"), 100), value);
}

TEST_F(IniFileTest, ChineseNamesMatch) {
    // Chinese section and key names in a code page 936 file are found by both ReadString and
    // WriteString, and the rewrite changes only the value's bytes.
    writeBytes(path, CodePage936::encode(QStringLiteral("[系统]\r\n路径=甲\r\n")));
    CIniFile ini = iniAt(path);
    EXPECT_EQ(ini.ReadString(QStringLiteral("系统"), QStringLiteral("路径"), 100),
              QStringLiteral("甲"));
    ASSERT_TRUE(
        ini.WriteString(QStringLiteral("系统"), QStringLiteral("路径"), QStringLiteral("乙")));
    EXPECT_EQ(readBytes(path), CodePage936::encode(QStringLiteral("[系统]\r\n路径=乙\r\n")));
}

// Values that cannot be stored faithfully leave the file exactly as it was.
TEST_F(IniFileTest, RefusedWritesLeaveTheFileAlone) {
    const QByteArray before("[system]\r\nsavepath=old\r\n");
    const struct {
        const char* name;
        QString section;
        QString key;
        QString value;
    } cases[] = {
        {"value outside GBK", QStringLiteral("system"), QStringLiteral("savepath"),
         QString::fromUtf8("a\xF0\x9F\x98\x80")},
        {"key outside GBK", QStringLiteral("system"), QString::fromUtf8("\xF0\x9F\x98\x80"),
         QStringLiteral("1")},
        {"line break in value", QStringLiteral("system"), QStringLiteral("savepath"),
         QStringLiteral("x\r\nautosave=1")},
        {"equals sign in key", QStringLiteral("system"), QStringLiteral("a=b"),
         QStringLiteral("1")},
        {"bracket in section", QStringLiteral("sys]tem"), QStringLiteral("a"), QStringLiteral("1")},
        {"empty key", QStringLiteral("system"), QStringLiteral("  "), QStringLiteral("1")},
    };
    // Each case starts from a fresh copy of the same file, so a change left by an earlier case
    // cannot pass unnoticed.
    for (const auto& c : cases) {
        writeBytes(path, before);
        CIniFile ini = iniAt(path);
        EXPECT_FALSE(ini.WriteString(c.section, c.key, c.value)) << c.name;
        EXPECT_EQ(ini.ErrorMsg, WriteFailed) << c.name;
        EXPECT_EQ(readBytes(path), before) << c.name;
    }
}

TEST_F(IniFileTest, UnreadableTargetIsNotReplaced) {
    // A folder carrying the file's name can neither be read nor replaced, so the write fails with
    // WriteFailed and the folder stays.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("config.ini")));
    CIniFile ini = iniAt(path);
    EXPECT_FALSE(
        ini.WriteString(QStringLiteral("system"), QStringLiteral("autosave"), QStringLiteral("1")));
    EXPECT_EQ(ini.ErrorMsg, WriteFailed);
    EXPECT_TRUE(QFileInfo(path).isDir());
}

// A temporary file beside a name of 250 bytes would need more than the 255 bytes a file name
// may have, so the write fails even for root; the old file stays whole and nothing is left.
TEST_F(IniFileTest, FailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
    const QString longName = dir.filePath(QString(250, QLatin1Char('c')));
    const QByteArray before("[system]\r\nautosave=0\r\n");
    writeBytes(longName, before);
    CIniFile ini = iniAt(longName);
    EXPECT_FALSE(
        ini.WriteString(QStringLiteral("system"), QStringLiteral("autosave"), QStringLiteral("1")));
    EXPECT_EQ(ini.ErrorMsg, WriteFailed);
    EXPECT_EQ(readBytes(longName), before);
    // Counting hidden entries too shows that no temporary file was left behind, not even one whose
    // name starts with a dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(IniFileTest, ReadOnlyFolderFailsAndKeepsTheOldFile) {
    const QByteArray before("[system]\r\nautosave=0\r\nsavepath=/data/a.mdb\r\n");
    writeBytes(path, before);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    {
        WithoutPermissionOverride asUser;
        // The probe checks whether this process can still create files in the folder. If it can,
        // the write cannot be made to fail, so write permission is restored for cleanup and the
        // test is skipped.
        QFile probe(dir.filePath(QStringLiteral("probe")));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            QFile::setPermissions(dir.path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            GTEST_SKIP() << "this process can write into read-only folders";
        }
        CIniFile ini = iniAt(path);
        EXPECT_FALSE(ini.WriteString(QStringLiteral("system"), QStringLiteral("autosave"),
                                     QStringLiteral("1")));
        EXPECT_EQ(ini.ErrorMsg, WriteFailed);
        // The key still reads 0, so CIniFile also sees the old contents.
        EXPECT_EQ(ini.ReadInt(QStringLiteral("system"), QStringLiteral("autosave")), 0);
    }
    // Write permission comes back before the end so that QTemporaryDir can remove the folder.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(readBytes(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

} // namespace
