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
    UsersDataFolder() {
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
        QCoreApplication::setApplicationName(QStringLiteral("tester"));
    }
    ~UsersDataFolder() override {
        QCoreApplication::setApplicationName(savedName);
        if (savedDataHome.isNull()) {
            qunsetenv("XDG_DATA_HOME");
        } else {
            qputenv("XDG_DATA_HOME", savedDataHome);
        }
    }
    QString folder() const {
        return dataHome.filePath(QStringLiteral("tester")) + QLatin1Char('/');
    }

    const QString savedName = QCoreApplication::applicationName();
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    QTemporaryDir dataHome;
};

TEST(AppDirectory, SeedingCopiesWhatIsMissingAndLeavesTheUsersFiles) {
    QTemporaryDir shipped;
    QTemporaryDir own;
    write(shipped.filePath(QStringLiteral("sysset.mdb")), "shipped settings");
    write(shipped.filePath(QStringLiteral("record.xlsx")), "shipped template");
    QFile::setPermissions(shipped.filePath(QStringLiteral("sysset.mdb")),
                          QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    write(own.filePath(QStringLiteral("record.xlsx")), "the user's template");

    AppDirectory::seed(own.path(), shipped.path());

    EXPECT_EQ(contentOf(own.filePath(QStringLiteral("sysset.mdb"))), "shipped settings");
    EXPECT_TRUE(
        QFileInfo(own.filePath(QStringLiteral("sysset.mdb"))).permission(QFile::WriteOwner));
    EXPECT_EQ(contentOf(own.filePath(QStringLiteral("record.xlsx"))), "the user's template");
}

TEST_F(UsersDataFolder, WithoutAnAppdirTheUsersFolderIsSeededFromTheShippedFiles) {
    const QString appDir = AppDirectory::fromArguments({QStringLiteral("tester")});

    EXPECT_EQ(appDir, folder());
    for (const char* name :
         {"sysset.mdb", "sendtmp.mdb", "record.mdb", "record.xlsx", "help.rtf"}) {
        const QByteArray shipped = contentOf(BuiltFiles::shipped(QLatin1String(name)));
        ASSERT_FALSE(shipped.isEmpty()) << name;
        EXPECT_EQ(contentOf(appDir + QLatin1String(name)), shipped) << name;
    }
}

TEST_F(UsersDataFolder, AnAppdirIsTakenAsItIs) {
    QTemporaryDir given;
    const QString appDir = AppDirectory::fromArguments(
        {QStringLiteral("tester"), QStringLiteral("--appdir"), given.path()});

    EXPECT_EQ(appDir, given.path() + QLatin1Char('/'));
    EXPECT_TRUE(QDir(given.path()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

} // namespace
