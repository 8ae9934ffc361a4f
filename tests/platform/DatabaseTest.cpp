/*
 * Tests how Database opens and creates files and whether stored rows stay on disk. openError turns
 * an open into the AppError number it raises, or 0 on success, and checks that a failed open
 * leaves the connection closed with a description. Other tests read the files back through the
 * sqlite3 tool, Python's sqlite3 module, a forked child process and PowerCutVfs. These show what
 * is on disk apart from Database.
 */
#include "platform/Database.h"
#include "PowerCutVfs.h"
#include "common/AppError.h"
#include "platform/RecordSet.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// The password holds non-ASCII letters, so its UTF-8 and Latin-1 bytes differ;
// FileNeverHoldsThePasswordInTheClear searches the file for both.
const QString Password = QStringLiteral("pässwörd-1");
const QString Schema = QStringLiteral("CREATE TABLE t (name TEXT DEFAULT '');");

class DatabaseTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }

    QString made(const QString& name) const {
        Database::create(path(name), Password, Schema);
        return path(name);
    }

    void writeFile(const QString& name, const QByteArray& bytes) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    int openError(const QString& file, const QString& password = Password) const {
        Database database;
        try {
            database.open(file, password);
        } catch (const AppError& error) {
            EXPECT_FALSE(database.isOpen());
            EXPECT_FALSE(error.description().isEmpty());
            return error.number();
        }
        return 0;
    }

    QTemporaryDir dir;
};

// The rows of table t as the sqlite3 tool reads them, one name a line.
std::string namesReadBySqliteTool(const QString& file) {
    // Needs a sqlite3 executable on the path. If the tool fails to run or exits nonzero, that is
    // recorded as a test failure and whatever it printed is still returned.
    QProcess tool;
    tool.start(QStringLiteral("sqlite3"),
               {file, QStringLiteral("SELECT name FROM t ORDER BY rowid")});
    if (!tool.waitForFinished() || tool.exitCode() != 0) {
        ADD_FAILURE() << "sqlite3: " << tool.readAllStandardError().toStdString();
    }
    return tool.readAllStandardOutput().toStdString();
}

// Adds one row with its first column set and stores it at once.
void append(RecordSet& rows, const QString& name) {
    rows.AddNew();
    rows.setField(0, name);
    rows.Update();
}

TEST_F(DatabaseTest, OpensWithItsPasswordAndCloses) {
    Database database;
    database.open(made(QStringLiteral("a.mdb")), Password);
    EXPECT_TRUE(database.isOpen());
    database.close();
    EXPECT_FALSE(database.isOpen());
}

TEST_F(DatabaseTest, BadFilesAndPasswordsRaiseTheirOwnErrors) {
    const QString good = made(QStringLiteral("good.mdb"));
    writeFile(QStringLiteral("text.mdb"), "This is a text file, not a database.\n");
    writeFile(QStringLiteral("empty.mdb"), {});
    // A plain SQLite file made without Database::create, which reads as a wrong password rather
    // than as not a database.
    sqlite3* raw = nullptr;
    sqlite3_open(path(QStringLiteral("plain.mdb")).toUtf8().constData(), &raw);
    sqlite3_exec(raw, "CREATE TABLE record (a TEXT)", nullptr, nullptr, nullptr);
    sqlite3_close(raw);

    struct Case {
        QString file;
        QString password;
        int error;
    };
    // A directory reads as a missing file, a text or empty file as not a database, and a wrong or
    // empty password as a wrong password.
    const Case cases[] = {
        {path(QStringLiteral("missing.mdb")), Password, ErrorNumber::FileNotFound},
        {dir.path(), Password, ErrorNumber::FileNotFound},
        {path(QStringLiteral("text.mdb")), Password, ErrorNumber::NotADatabase},
        {path(QStringLiteral("empty.mdb")), Password, ErrorNumber::NotADatabase},
        {good, QStringLiteral("pässwörd-2"), ErrorNumber::WrongPassword},
        {good, QString(), ErrorNumber::WrongPassword},
        {path(QStringLiteral("plain.mdb")), Password, ErrorNumber::WrongPassword},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(openError(c.file, c.password), c.error) << c.file.toStdString();
    }
}

// A verifier of the right password whose iteration count a copied or crafted file sets: one above
// the program's own would make every open, and every wrong guess, as slow as the file wants, so
// it reads as a wrong password. The verifier is rewritten by Python's own PBKDF2 and sqlite3.
TEST_F(DatabaseTest, AVerifierIterationCountAboveTheProgramsOwnIsRefused) {
    // Counts 4096 and 1 still open, so counts up to 4096 are accepted; 4097 and higher are
    // refused, and so are 0 and -1.
    const struct {
        qint64 iterations;
        int error;
    } cases[] = {
        {4096, 0},
        {1, 0},
        {4097, ErrorNumber::WrongPassword},
        {100'000, ErrorNumber::WrongPassword},
        {0, ErrorNumber::WrongPassword},
        {-1, ErrorNumber::WrongPassword},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iterations);
        // Each case gets its own file named by its count, for example v4097.mdb.
        const QString file = made(QStringLiteral("v%1.mdb").arg(c.iterations));
        QProcess python;
        // Python's PBKDF2 needs at least one iteration, so max(n, 1) computes a digest for 0 and
        // -1 while the stored count stays as given.
        python.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral(
                 "import hashlib, sqlite3, sys\n"
                 "db = sqlite3.connect(sys.argv[1])\n"
                 "n = int(sys.argv[3])\n"
                 "salt = db.execute('SELECT salt FROM password_verifier').fetchone()[0]\n"
                 "d = hashlib.pbkdf2_hmac('sha256', sys.argv[2].encode(), salt, max(n, 1))\n"
                 "db.execute('UPDATE password_verifier SET iterations = ?, digest = ?', "
                 "(n, d))\n"
                 "db.commit()\n"),
             file, Password, QString::number(c.iterations)});
        ASSERT_TRUE(python.waitForFinished());
        ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        EXPECT_EQ(openError(file), c.error);
    }
}

TEST_F(DatabaseTest, ErrorReadsAsTheSystemErrorText) {
    try {
        Database().open(path(QStringLiteral("missing.mdb")), Password);
        FAIL() << "no error";
    } catch (const AppError& error) {
        EXPECT_TRUE(error.systemErrorText().startsWith(QStringLiteral("系统错误：3024")));
        EXPECT_TRUE(error.systemErrorText().endsWith(error.description()));
    }
}

TEST_F(DatabaseTest, FileNeverHoldsThePasswordInTheClear) {
    QFile file(made(QStringLiteral("a.mdb")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains(Password.toUtf8()));
    EXPECT_FALSE(bytes.contains(Password.toLatin1()));
}

TEST_F(DatabaseTest, CreateRefusesAnExistingFileAndLeavesNothingAfterBadSchema) {
    const QString existing = made(QStringLiteral("a.mdb"));
    // A refused create leaves the existing file intact and still openable, and a schema that fails
    // leaves no file behind.
    EXPECT_THROW(Database::create(existing, Password, Schema), AppError);
    EXPECT_EQ(openError(existing), 0);

    const QString broken = path(QStringLiteral("broken.mdb"));
    EXPECT_THROW(Database::create(broken, Password, QStringLiteral("CREATE TABLE (")), AppError);
    EXPECT_FALSE(QFile::exists(broken));
}

TEST_F(DatabaseTest, StoredRowSurvivesTheProcessDyingRightAfterUpdate) {
    const QString file = made(QStringLiteral("a.mdb"));
    // The child stores a row and calls _exit, which runs no destructors, so its Database is never
    // closed. The parent still finds the row, which shows that Update alone makes it durable.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        Database database;
        database.open(file, Password);
        RecordSet rows(database, QStringLiteral("t"));
        rows.AddNew();
        rows.setField(0, QStringLiteral("kept"));
        rows.Update();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));

    Database database;
    database.open(file, Password);
    RecordSet rows(database, QStringLiteral("t"));
    EXPECT_EQ(rows.RecordCount(), 1);
    EXPECT_EQ(rows.Fields(0).toString(), QStringLiteral("kept"));
}

// Operators copy a record file onto a stick while the program still has it open.
TEST_F(DatabaseTest, CopyOfTheFileAloneHoldsEveryStoredRow) {
    const QString file = made(QStringLiteral("record.mdb"));
    Database database;
    database.open(file, Password);
    RecordSet rows(database, QStringLiteral("t"));
    append(rows, QStringLiteral("first"));
    append(rows, QStringLiteral("second"));

    // Only the record file is in the directory while the connection stays open, so no side file
    // holds rows that a copy of record.mdb alone would miss.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).join(' ').toStdString(), "record.mdb");
    QTemporaryDir stick;
    const QString copy = stick.filePath(QStringLiteral("record.mdb"));
    ASSERT_TRUE(QFile::copy(file, copy));
    EXPECT_EQ(namesReadBySqliteTool(copy), "first\nsecond\n");
}

TEST_F(DatabaseTest, StoredRowOutlivesAPowerCutRightAfterUpdate) {
    const QString file = made(QStringLiteral("record.mdb"));
    const PowerCutVfs disk;
    Database database;
    database.open(file, Password);
    RecordSet rows(database, QStringLiteral("t"));
    append(rows, QStringLiteral("kept"));

    // After writeImageAfterPowerCut, the image of record.mdb, read by the sqlite3 tool, must hold
    // the row stored by Update.
    QTemporaryDir afterPowerCut;
    disk.writeImageAfterPowerCut(afterPowerCut.path());
    EXPECT_EQ(namesReadBySqliteTool(afterPowerCut.filePath(QStringLiteral("record.mdb"))),
              "kept\n");
}
} // namespace
