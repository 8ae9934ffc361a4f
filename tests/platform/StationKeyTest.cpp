/*
 * Tests StationKey against key files in a temporary directory. The first construction at a path
 * makes a key, and later ones load the same key. A signature verifies only for the text it signed
 * and only under its own public key. A key file that group or others can read is refused and left
 * unchanged. The public key converts to and from 64-character text and has a grouped hex
 * fingerprint.
 */
#include "platform/StationKey.h"
#include "common/AppError.h"
#include "platform/InstallationKey.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
class StationKeyTest : public testing::Test {
protected:
    QString keyPath() const { return dir.filePath(QStringLiteral("config/tester/station.key")); }

    QTemporaryDir dir;
};
} // namespace

TEST_F(StationKeyTest, IsMadeOnceOwnerOnlyAndSignsTheSameWayNextRun) {
    StationKey::PublicKey first{};
    StationKey::Signature signature{};
    {
        const StationKey made(keyPath());
        first = made.publicKey();
        signature = made.sign("head 1");
    }
    const QFileInfo file(keyPath());
    // ReadUser and WriteUser describe the current user and are reported alongside the owner bits
    // when the test owns the file, so they are cleared first; what remains must be exactly owner
    // read and write, with no group or other bit.
    EXPECT_EQ(file.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
    const StationKey next(keyPath());
    EXPECT_EQ(next.publicKey(), first);
    EXPECT_TRUE(StationKey::verify(first, "head 1", signature));
    EXPECT_FALSE(StationKey::verify(first, "head 2", signature));
    const StationKey other(dir.filePath(QStringLiteral("other/station.key")));
    EXPECT_NE(other.publicKey(), first);
    EXPECT_FALSE(StationKey::verify(other.publicKey(), "head 1", signature));
}

TEST_F(StationKeyTest, AKeyOthersCouldReadIsRefusedAndLeftAsItIs) {
    { const StationKey made(keyPath()); }
    ASSERT_TRUE(QFile::setPermissions(keyPath(), QFile::ReadOwner | QFile::WriteOwner |
                                                     QFile::ReadGroup | QFile::ReadOther));
    try {
        const StationKey refused(keyPath());
        ADD_FAILURE() << "the key was taken";
    } catch (const AppError& error) {
        EXPECT_TRUE(error.description().contains(QStringLiteral("chmod 600")))
            << error.description().toStdString();
    }
    // The file still has InstallationKey::kBytes bytes after the refusal, so a refused key is
    // neither rewritten nor truncated.
    EXPECT_EQ(QFileInfo(keyPath()).size(), qint64(InstallationKey::kBytes));
}

TEST_F(StationKeyTest, ThePublicKeyReadsBackFromItsTextAndHasAShortFingerprint) {
    const StationKey key(keyPath());
    const QString text = StationKey::toText(key.publicKey());
    EXPECT_EQ(text.size(), 64);
    StationKey::PublicKey back{};
    ASSERT_TRUE(StationKey::fromText(text.toUpper(), back));
    EXPECT_EQ(back, key.publicKey());
    // The rejected texts are empty, one digit short, one digit long, and 64 characters ending in a
    // non-hex letter; the uppercase form on the line above is accepted.
    for (const QString& bad : {QString(), text.left(63), text + u'0', text.left(63) + u'g'}) {
        EXPECT_FALSE(StationKey::fromText(bad, back)) << bad.toStdString();
    }
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{4}(-[0-9a-f]{4}){3}$"))
                    .match(StationKey::fingerprint(key.publicKey()))
                    .hasMatch());
}

TEST_F(StationKeyTest, LivesBesideTheInstallationKey) {
    EXPECT_EQ(QFileInfo(StationKey::defaultPath()).absolutePath(),
              QFileInfo(InstallationKey::defaultPath()).absolutePath());
    EXPECT_TRUE(StationKey::defaultPath().endsWith(QStringLiteral("/station.key")));
}
