/*
 * Checks AppDirectory. seed copies into a user's folder only the shipped files it lacks and leaves
 * the files already there. resolve returns a given folder as it is, with a trailing slash. Given
 * nothing, it returns the application's folder under the XDG data home, seeded from the shipped
 * files. UsersDataFolder points XDG_DATA_HOME at a temporary folder and sets the application name
 * for each test, restoring both afterwards.
 */
#include "shell/AppDirectory.h"

#include "support/BuiltFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray contentOf(const QString& path) {
    QFile file(path);
    // A missing or unreadable file reads as an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// The user's data folder comes from the environment and the application's name, as on a desktop.
class UsersDataFolder : public testing::Test {
protected:
    // Both are set before any resolve call, which derives the user's folder from them.
    UsersDataFolder() {
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
        QCoreApplication::setApplicationName(QStringLiteral("tester"));
    }
    ~UsersDataFolder() override {
        QCoreApplication::setApplicationName(savedName);
        // qgetenv returns a null array for an unset variable, so the variable is unset again
        // rather than set to empty.
        if (savedDataHome.isNull()) {
            qunsetenv("XDG_DATA_HOME");
        } else {
            qputenv("XDG_DATA_HOME", savedDataHome);
        }
    }
    QString folder() const {
        // The trailing slash matches the form resolve returns.
        return dataHome.filePath(QStringLiteral("tester")) + QLatin1Char('/');
    }

    const QString savedName = QCoreApplication::applicationName();
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    QTemporaryDir dataHome;
};

// A newer program's shipped files meet a data folder in use: each file already there is the
// user's own, whatever the shipped folder now holds; only what the folder lacks is copied in.
TEST(AppDirectory, AnUpgradeLeavesTheUsersFilesAndAddsWhatIsNew) {
    struct Case {
        const char* name;
        const char* shipped; // nullptr: not shipped
        const char* users;   // nullptr: not in the user's folder
    };
    const Case cases[] = {
        {"sysset.mdb", "newer settings", "the user's groups"},
        {"sendtmp.mdb", "newer pending queue", "the user's unsent tests"},
        {"record.mdb", "newer record template", "the user's record template"},
        {"record.xlsx", "newer workbook template", "the user's workbook template"},
        {"help.rtf", "newer guide", "the user's guide"},
        {"config.ini", nullptr, "the user's ports"},
        {"line 3.xlsx", nullptr, "the user's workbook"},
        {"report.xlsx", "a template new in this version", nullptr},
    };
    QTemporaryDir shipped;
    QTemporaryDir own;
    for (const Case& c : cases) {
        if (c.shipped) {
            const QString path = shipped.filePath(QLatin1String(c.name));
            write(path, c.shipped);
            // As installed: read-only, and younger than the user's copies.
            QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        }
        if (c.users) {
            write(own.filePath(QLatin1String(c.name)), c.users);
        }
    }

    // own also holds config.ini and a workbook that were never shipped; they must survive as well.
    AppDirectory::seed(own.path(), shipped.path());

    for (const Case& c : cases) {
        const QString path = own.filePath(QLatin1String(c.name));
        // Each file that was in the user's folder keeps the user's content; only report.xlsx,
        // which the folder lacked, takes the shipped content.
        EXPECT_EQ(contentOf(path), c.users ? c.users : c.shipped) << c.name;
        EXPECT_TRUE(QFileInfo(path).permission(QFile::WriteOwner)) << c.name;
    }
}

TEST_F(UsersDataFolder, WithoutAnAppdirTheUsersFolderIsSeededFromTheShippedFiles) {
    const QString appDir = AppDirectory::resolve({});

    EXPECT_EQ(appDir, folder());
    for (const char* name :
         {"sysset.mdb", "sendtmp.mdb", "record.mdb", "record.xlsx", "help.rtf"}) {
        const QByteArray shipped = contentOf(BuiltFiles::shipped(QLatin1String(name)));
        // An empty shipped file would also match a missing copy, so it is refused first.
        ASSERT_FALSE(shipped.isEmpty()) << name;
        EXPECT_EQ(contentOf(appDir + QLatin1String(name)), shipped) << name;
    }
}

TEST_F(UsersDataFolder, AnAppdirIsTakenAsItIs) {
    QTemporaryDir given;
    const QString appDir = AppDirectory::resolve(given.path());

    EXPECT_EQ(appDir, given.path() + QLatin1Char('/'));
    // The given folder is not seeded, and the user's data folder is not even created.
    EXPECT_TRUE(QDir(given.path()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

} // namespace
