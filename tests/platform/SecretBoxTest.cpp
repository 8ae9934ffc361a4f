/*
 * Checks sealing and opening with SecretBox over a key file in a fresh temporary folder. Sealed
 * values carry the $sealed$1$ prefix, hide the text, differ on each call and open back, while
 * unsealed text is returned as it is. Altered, malformed or foreign values must fail with
 * WrongPassword. The key file must be created once with owner-only permissions, reused on the next
 * run, and refused when it is short, readable by others or owned by another user.
 */
#include "platform/SecretBox.h"
#include "common/AppError.h"
#include "platform/InstallationKey.h"
#include "support/ErrorNumberOf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace {
class SecretBoxTest : public testing::Test {
protected:
    // Two folders deep inside an empty temporary folder, so the box must create both folders.
    QString keyPath() const {
        return dir.filePath(QStringLiteral("config/tester/installation.key"));
    }

    QTemporaryDir dir;
};
} // namespace

TEST_F(SecretBoxTest, ASealedValueRevealsNothingAndOpensToTheSameText) {
    const SecretBox box(keyPath());
    for (const QString& clear :
         {QStringLiteral("plomvatresk"), QStringLiteral("口令 with spaces"), QString()}) {
        const QString sealed = box.seal(clear);
        EXPECT_TRUE(SecretBox::isSealed(sealed));
        EXPECT_TRUE(sealed.startsWith(QStringLiteral("$sealed$1$")));
        // Every string contains the empty one.
        if (!clear.isEmpty()) {
            EXPECT_FALSE(sealed.contains(clear));
        }
        EXPECT_NE(box.seal(clear), sealed) << "a fresh nonce every time";
        EXPECT_EQ(box.open(sealed), clear);
    }
}

TEST_F(SecretBoxTest, AClearValueOfAnOlderFileIsReadAsItIs) {
    const SecretBox box(keyPath());
    EXPECT_FALSE(SecretBox::isSealed(QStringLiteral("plomvatresk")));
    EXPECT_EQ(box.open(QStringLiteral("plomvatresk")), QStringLiteral("plomvatresk"));
}

TEST_F(SecretBoxTest, AValueThatWasAlteredOrSealedElsewhereDoesNotOpen) {
    const SecretBox box(keyPath());
    const SecretBox elsewhere(dir.filePath(QStringLiteral("other/installation.key")));
    QString altered = box.seal(QStringLiteral("plomvatresk"));
    // Changes a character six from the end; swapping A and B always alters it and keeps it a
    // letter.
    const qsizetype middle = altered.size() - 6;
    altered[middle] = altered[middle] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    // An altered value, a short payload, a payload with characters outside base64, and a value
    // sealed under another key file.
    const QString cases[] = {altered, QStringLiteral("$sealed$1$c2hvcnQ="),
                             QStringLiteral("$sealed$1$not base64!"),
                             elsewhere.seal(QStringLiteral("plomvatresk"))};
    for (const QString& stored : cases) {
        EXPECT_EQ(errorOf([&] { box.open(stored); }), ErrorNumber::WrongPassword)
            << stored.toStdString();
    }
}

TEST_F(SecretBoxTest, TheKeyIsMadeOnceOwnerOnlyAndKeptForTheNextRun) {
    QString sealed;
    {
        const SecretBox first(keyPath());
        sealed = first.seal(QStringLiteral("plomvatresk"));
    }
    const QFileInfo key(keyPath());
    EXPECT_EQ(key.size(), qint64(InstallationKey::kBytes));
    // Masking the user bits leaves only owner read and write, so group and others get nothing; the
    // folder gets owner-only read, write and execute.
    EXPECT_EQ(key.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(QFileInfo(key.absolutePath()).permissions() &
                  ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Nothing but the key file is present, hidden files included.
    EXPECT_EQ(QDir(key.absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{key.fileName()});
    const SecretBox next(keyPath());
    EXPECT_EQ(next.open(sealed), QStringLiteral("plomvatresk"));
}

TEST_F(SecretBoxTest, AKeyFileThatHoldsNoKeyIsAnErrorAndIsLeftAsItIs) {
    QDir().mkpath(QFileInfo(keyPath()).absolutePath());
    QFile file(keyPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("short");
    file.close();
    // A five-byte key file is an error and is not rewritten.
    EXPECT_EQ(errorOf([&] { SecretBox box(keyPath()); }), ErrorNumber::FileAccess);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("short"));
}

// A key that others can read, or that another user put there, is refused with a clear message.
TEST_F(SecretBoxTest, AKeyFileOthersCouldReadOrThatBelongsToAnotherUserIsRefused) {
    struct Case {
        const char* name;
        bool needsRoot;
        std::function<bool(const QString&)> spoil;
        QString told;
    };
    const Case cases[] = {
        {"readable by others", false,
         [](const QString& path) {
             return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ReadGroup | QFile::ReadOther);
         },
         QStringLiteral("chmod 600")},
        {"another user's", true,
         [](const QString& path) {
             // Changing the owner needs root, so this case is skipped otherwise.
             const passwd* other = ::getpwnam("nobody");
             return other != nullptr &&
                    ::chown(QFile::encodeName(path).constData(), other->pw_uid, other->pw_gid) == 0;
         },
         QStringLiteral("另一个用户")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            continue;
        }
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("installation.key"));
        { const SecretBox made(path); }
        // A valid key was made just before; it is spoiled here.
        ASSERT_TRUE(c.spoil(path));
        try {
            const SecretBox refused(path);
            ADD_FAILURE() << "the key was taken";
        } catch (const AppError& error) {
            EXPECT_TRUE(error.description().contains(c.told)) << error.description().toStdString();
        }
    }
}

TEST_F(SecretBoxTest, TheKeyLivesInTheUsersConfigurationFolder) {
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // Points the configuration folder at dir only while defaultPath is computed, then restores it.
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    const QString path = InstallationKey::defaultPath();
    qputenv("XDG_CONFIG_HOME", saved);
    EXPECT_TRUE(path.startsWith(dir.path() + QLatin1Char('/'))) << path.toStdString();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/installation.key")));
}
