/*
 * Builds record files through RecordFileStore, each sealed with a station key kept in a temporary
 * folder, then runs the built tester-verify program on them and checks its exit code and printed
 * lines. verify() runs the program and captures both output streams, edit() changes a file with
 * the sqlite3 shell, and mainidOf() recomputes the mainid a given test was stored under so that
 * expected lines can name it. As the tests expect them, exit code 0 means intact, 1 a finding and
 * 2 a file that cannot be read. Cases cover an untouched file, one change per copy of a sealed
 * file, a file that began without seals, and files that are not record files.
 */
#include "TestFixtures.h"
#include "platform/StationKey.h"
#include "records/RecordFileStore.h"
#include "support/BuiltFiles.h"
#include "support/ShippedAppDir.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

// Record files sealed by the program's own record store, changed behind its back with the sqlite3
// shell, then checked by the real tester-verify: every change is found and named by row id and
// mainid.

namespace {

// What one run printed; exitCode stays -1 when the program did not exit normally.
struct Checked {
    int exitCode = -1;
    QString out;
    QString err;
};

Checked verify(const QStringList& arguments) {
    QProcess process;
    process.start(BuiltFiles::program(QStringLiteral("tester-verify")), arguments);
    // A run longer than a minute fails the test here, though the function still returns what the
    // process gave.
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

// The sqlite3 shell, as anyone with the file would edit it; a shell that cannot run fails the test.
void edit(const QString& path, const QString& sql) {
    QProcess shell;
    // -bail makes the shell stop at the first failing statement and exit non-zero, so a case whose
    // SQL does not apply fails the test with the shell's message instead of checking a half-edited
    // file.
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), path, sql});
    ASSERT_TRUE(shell.waitForFinished(30000));
    ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
}

// The mainid of the n-th test of a file (1-based): one test a minute.
QString mainidOf(int n) {
    // Test n is stamped 09:n:00 with n padded to two digits, e.g. 3 gives 09:03:00; sealedFile
    // uses the same stamp, so both produce the same mainid.
    return atClock(finishedTest(), QStringLiteral("09:%1:00").arg(n, 2, 10, QLatin1Char('0')))
        .mainId;
}

class TesterVerify : public testing::Test {
protected:
    // `count` tests stored through the record store, sealed with the key at `keyPath`.
    QString sealedFile(const QString& name, const QString& keyPath, int count, int from = 1) {
        // A file that already exists under this name keeps its rows and the new tests follow them,
        // which the unsealed-records test relies on.
        const QString path = appDir.file(name);
        RecordFileStore store(keyPath);
        EXPECT_TRUE(store.open(path, appDir.file(QStringLiteral("record.mdb"))));
        // `from` shifts the stamps, so the second file made with from = 20 holds tests 09:20 to
        // 09:24, whose mainids differ from the first file's.
        for (int n = from; n < from + count; ++n) {
            TestRecord test =
                atClock(finishedTest(), QStringLiteral("09:%1:00").arg(n, 2, 10, QLatin1Char('0')));
            // Each test gets its own reading, 80 + n mΩ, so no two stored rows are alike and a
            // copied or swapped row is a real change.
            test.items[0].measured = QStringLiteral("%1mΩ").arg(80 + n);
            store.WriteRecord(test);
        }
        store.close();
        return path;
    }

    QString stationKeyPath() const { return keys.filePath(QStringLiteral("station.key")); }
    QString otherKeyPath() const { return keys.filePath(QStringLiteral("other/station.key")); }
    // The text form of the key's public half, as tester-verify takes it after --key.
    QString publicKeyText(const QString& path) const {
        const StationKey key(path);
        return StationKey::toText(key.publicKey());
    }

    ShippedAppDir appDir;
    // The keys live outside appDir; the second one sits in a subfolder so both can be called
    // station.key.
    QTemporaryDir keys;
};

} // namespace

TEST_F(TesterVerify, AnIntactFileVerifiesWithTheStationsKeyAndWithTheKeyItNames) {
    const QString path = sealedFile(QStringLiteral("record.mdb"), stationKeyPath(), 5);
    // Without --key the file is checked against the key it names itself, so the output adds that
    // it cannot tell which station wrote the file.
    const Checked named = verify({path});
    EXPECT_EQ(named.exitCode, 0) << named.out.toStdString() << named.err.toStdString();
    EXPECT_TRUE(named.out.contains(
        QStringLiteral("intact: 5 records sealed from row id 1, mainid ") + mainidOf(1)))
        << named.out.toStdString();
    EXPECT_TRUE(named.out.contains(QStringLiteral("not which station wrote it")));

    // Given the matching public key, that caveat is gone.
    const Checked given = verify({path, QStringLiteral("--key"), publicKeyText(stationKeyPath())});
    EXPECT_EQ(given.exitCode, 0) << given.out.toStdString();
    EXPECT_FALSE(given.out.contains(QStringLiteral("not which station wrote it")));

    // Another station's key makes the check fail, and the head line names the station the file
    // claims by that key's fingerprint.
    const Checked stranger = verify({path, QStringLiteral("--key"), publicKeyText(otherKeyPath())});
    EXPECT_EQ(stranger.exitCode, 1);
    EXPECT_TRUE(
        stranger.out.contains(QStringLiteral("head: it names station ") +
                              StationKey::fingerprint(StationKey(stationKeyPath()).publicKey())))
        << stranger.out.toStdString();
}

// One change per case on a fresh copy of a sealed file of five tests; each case names the lines
// the verifier must print.
TEST_F(TesterVerify, EveryChangeMadeWithTheShellIsFoundAndNamed) {
    // This file is never edited; every case works on a fresh copy of it.
    const QString original = sealedFile(QStringLiteral("sealed.mdb"), stationKeyPath(), 5);
    // Sealed with the other key, this file supplies the seals and head the attach cases copy.
    const QString other = sealedFile(QStringLiteral("other.mdb"), otherKeyPath(), 5, 20);
    struct Case {
        const char* name;
        QString sql;
        QStringList told;
    };
    // Attached as o so that a single sqlite3 call can read the other file's tables.
    const QString attach = QStringLiteral("ATTACH '%1' AS o; ").arg(other);
    // Inserting a copy of row 3 gives it row id 6 with row 3's mainid. The swap goes through
    // negative row ids because two rows cannot hold one rowid at once. A seal or head taken from
    // the other file is well formed yet belongs to different records, so it must still be
    // reported, just as a zeroed seal next to a changed row is.
    const Case cases[] = {
        {"a verdict edited",
         QStringLiteral("UPDATE record SET allpass = 1 WHERE rowid = 2"),
         {QStringLiteral("changed: row id 2, mainid ") + mainidOf(2)}},
        {"a reading edited",
         QStringLiteral("UPDATE record SET measured2 = '0.50mA' WHERE rowid = 3"),
         {QStringLiteral("changed: row id 3, mainid ") + mainidOf(3)}},
        {"an empty text made NULL",
         QStringLiteral("UPDATE record SET remark = NULL WHERE rowid = 4"),
         {QStringLiteral("changed: row id 4, mainid ") + mainidOf(4)}},
        {"a row deleted",
         QStringLiteral("DELETE FROM record WHERE rowid = 2"),
         {QStringLiteral("removed: row id 2, mainid ") + mainidOf(2)}},
        {"a row inserted",
         QStringLiteral("INSERT INTO record SELECT * FROM record WHERE rowid = 3"),
         {QStringLiteral("inserted: row id 6, mainid ") + mainidOf(3)}},
        {"two rows swapped",
         QStringLiteral("UPDATE record SET rowid = -rowid WHERE rowid IN (2, 4); "
                        "UPDATE record SET rowid = 4 WHERE rowid = -2; "
                        "UPDATE record SET rowid = 2 WHERE rowid = -4"),
         {QStringLiteral("reordered: row id 2, mainid %1, sealed at row id 4").arg(mainidOf(4)),
          QStringLiteral("reordered: row id 4, mainid %1, sealed at row id 2").arg(mainidOf(2))}},
        {"the last row removed",
         QStringLiteral("DELETE FROM record WHERE rowid = 5"),
         {QStringLiteral("removed: row id 5, mainid ") + mainidOf(5)}},
        {"the last row removed with its seal",
         QStringLiteral("DELETE FROM record WHERE rowid = 5; "
                        "DELETE FROM record_seal WHERE record_row = 5"),
         {QStringLiteral("removed with their seals: the last 1 sealed records, after row id 4")}},
        {"a row removed with its seal from the middle",
         QStringLiteral("DELETE FROM record WHERE rowid = 3; "
                        "DELETE FROM record_seal WHERE record_row = 3"),
         {QStringLiteral("removed with their seals: 1 records between row id 2 and row id 4"),
          QStringLiteral("unchecked: row id 4, mainid %1 follows removed seals").arg(mainidOf(4))}},
        {"a row changed and its seal made again by hand",
         QStringLiteral("UPDATE record SET allpass = 1 WHERE rowid = 5; "
                        "UPDATE record_seal SET seal = zeroblob(32) WHERE record_row = 5"),
         {QStringLiteral("changed: row id 5, mainid ") + mainidOf(5)}},
        {"a seal copied from another file",
         attach + QStringLiteral("UPDATE record_seal SET seal = (SELECT seal FROM o.record_seal "
                                 "WHERE seq = 3) WHERE seq = 3"),
         {QStringLiteral("changed: row id 3, mainid ") + mainidOf(3)}},
        {"the head's signature replaced with another station's",
         attach + QStringLiteral("UPDATE record_seal_head SET signature = (SELECT signature FROM "
                                 "o.record_seal_head)"),
         {QStringLiteral("head: its signature does not hold")}},
        {"the head taken whole from another station",
         attach + QStringLiteral("DELETE FROM record_seal_head; INSERT INTO record_seal_head "
                                 "SELECT * FROM o.record_seal_head"),
         {QStringLiteral("head: the chain does not end with the seal its signed head names")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case reuses one copy path; removing it first is needed because QFile::copy does
        // not overwrite an existing file.
        const QString copy = appDir.file(QStringLiteral("copy.mdb"));
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(original, copy));
        edit(copy, c.sql);
        const Checked checked = verify({copy});
        EXPECT_EQ(checked.exitCode, 1) << checked.out.toStdString() << checked.err.toStdString();
        EXPECT_TRUE(checked.out.contains(QStringLiteral("NOT intact")))
            << checked.out.toStdString();
        for (const QString& line : c.told) {
            EXPECT_TRUE(checked.out.contains(line)) << checked.out.toStdString();
        }
        // Only what was changed is named: a change blames no record that was left alone.
        EXPECT_EQ(checked.out.count(QStringLiteral("mainid")),
                  c.told.join(u'\n').count(QStringLiteral("mainid")))
            << checked.out.toStdString();
    }
}

// Records stored by an older program carry no seal: the chain begins at the first sealed one
// and says so, and an older record taken away later still shows.
TEST_F(TesterVerify, AFileWithUnsealedOlderRecordsVerifiesFromItsFirstSealedRecord) {
    // Three rows carrying only a mainid, written without the record store, so none of them has a
    // seal.
    const QString path = appDir.recordFileWith(
        QStringLiteral("older.mdb"), {{{QStringLiteral("mainid"), QStringLiteral("OLD1")}},
                                      {{QStringLiteral("mainid"), QStringLiteral("OLD2")}},
                                      {{QStringLiteral("mainid"), QStringLiteral("OLD3")}}});
    // A file with no sealed record at all does not count as intact: exit code 1.
    const Checked before = verify({path});
    EXPECT_EQ(before.exitCode, 1);
    EXPECT_TRUE(before.out.contains(QStringLiteral("not sealed: none of its 3 records")))
        << before.out.toStdString();

    // Adding two sealed tests to the same file puts them at row ids 4 and 5, and the chain starts
    // at row 4 with test 1's mainid.
    sealedFile(QStringLiteral("older.mdb"), stationKeyPath(), 2);
    const Checked after = verify({path});
    EXPECT_EQ(after.exitCode, 0) << after.out.toStdString();
    EXPECT_TRUE(after.out.contains(
        QStringLiteral("intact: 2 records sealed from row id 4, mainid ") + mainidOf(1)))
        << after.out.toStdString();
    EXPECT_TRUE(
        after.out.contains(QStringLiteral("3 older records before row id 4 are not sealed")));

    // Removing an unsealed row is still noticed, because the number of unsealed rows before the
    // chain was kept when sealing began: 3 then, 2 now.
    edit(path, QStringLiteral("DELETE FROM record WHERE mainid = 'OLD2'"));
    const Checked shrunk = verify({path});
    EXPECT_EQ(shrunk.exitCode, 1);
    EXPECT_TRUE(shrunk.out.contains(
        QStringLiteral("3 unsealed records stood before row id 4 when sealing began; now 2")))
        << shrunk.out.toStdString();
}

TEST_F(TesterVerify, AFileThatIsNoRecordFileIsUnreadable) {
    const QString text = appDir.file(QStringLiteral("notes.mdb"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a database at all\n");
    file.close();
    // A text file, the app folder's sysset.mdb and a path with no file behind it must all be
    // refused the same way.
    for (const QString& path : {text, appDir.file(QStringLiteral("sysset.mdb")),
                                appDir.file(QStringLiteral("missing.mdb"))}) {
        const Checked checked = verify({path});
        // Exit code 2, nothing on standard output, and a message on standard error that starts
        // with "tester-verify: " and the path.
        EXPECT_EQ(checked.exitCode, 2) << path.toStdString() << checked.out.toStdString();
        EXPECT_TRUE(checked.out.isEmpty());
        EXPECT_TRUE(checked.err.startsWith(QStringLiteral("tester-verify: ") + path))
            << checked.err.toStdString();
    }
}
