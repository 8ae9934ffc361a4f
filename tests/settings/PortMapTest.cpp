/*
 * Checks how PortMap turns a port number into a serial device path. Without a config file, port n
 * maps to /dev/ttyS(n-1) for 1 to 9, and any other number maps to an empty string. Entries in a
 * ports section of config.ini override single numbers, and the resolver rereads the file at each
 * lookup. portNumber is tested on its own: it takes the port number from the last character of a
 * name.
 */
#include "settings/PortMap.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Writes exact bytes so that CRLF line ends and spaces around keys reach PortMap as they would be
// in a user's file.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class PortMapTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Nothing is written to this path unless a test does it, so each test starts with no config
    // file.
    QString path = dir.filePath(QStringLiteral("config.ini"));
};

TEST_F(PortMapTest, WithoutConfigEveryPortHasItsPlatformName) {
    const PortMap map(path);
    const struct {
        int number;
        QString device;
    } cases[] = {{1, QStringLiteral("/dev/ttyS0")},
                 {3, QStringLiteral("/dev/ttyS2")},
                 {9, QStringLiteral("/dev/ttyS8")},
                 {0, QString()},
                 {10, QString()},
                 {-1, QString()}};
    for (const auto& c : cases) {
        EXPECT_EQ(map.devicePath(c.number), c.device) << c.number;
        EXPECT_EQ(PortMap::defaultDevicePath(c.number), c.device) << c.number;
    }
}

TEST_F(PortMapTest, SectionPortsOverridesSingleNumbersInAnyCase) {
    // Only the ports section counts: Com4 under [system] is ignored. Keys match in any letter
    // case, the spaces around /dev/ttyUSB0 are trimmed, an empty Com6 falls back to the default,
    // and Com0 maps nothing.
    writeBytes(path, "[system]\r\nCom4=/dev/not-this\r\n"
                     "[Ports]\r\ncom3 = /dev/ttyUSB0 \r\nCOM5=/dev/pts/7\r\nCom6=\r\n"
                     "Com0=/dev/never\r\n");
    const PortMap map(path);
    EXPECT_EQ(map.devicePath(3), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(map.devicePath(5), QStringLiteral("/dev/pts/7"));
    // Com6 is empty, so port 6 keeps /dev/ttyS5.
    EXPECT_EQ(map.devicePath(6), QStringLiteral("/dev/ttyS5"));
    EXPECT_EQ(map.devicePath(4), QStringLiteral("/dev/ttyS3"));
    EXPECT_EQ(map.devicePath(0), QString());
}

TEST_F(PortMapTest, ResolverSeesTheFileAsItIsAtEachLookUp) {
    // The PortMap is a temporary that is gone after this statement, so the resolver must work
    // without it.
    const std::function<QString(int)> resolve = PortMap(path).resolver();
    EXPECT_EQ(resolve(2), QStringLiteral("/dev/ttyS1"));
    // The file appears only after the resolver was made, yet the next lookup sees it.
    writeBytes(path, "[ports]\nCom2=/dev/pts/3\n");
    EXPECT_EQ(resolve(2), QStringLiteral("/dev/pts/3"));
}

// Only a single ASCII digit from 1 to 9 at the end counts. Com10 ends in 0 and yields 0, and the
// full-width digit in the last case is not taken.
TEST(PortNumber, IsTheLastCharacterWhenItIsADigitOneToNine) {
    const struct {
        QString name;
        int number;
    } cases[] = {{QStringLiteral("Com3"), 3},
                 {QStringLiteral("com9"), 9},
                 {QStringLiteral("Com1"), 1},
                 {QStringLiteral("Com0"), 0},
                 {QStringLiteral("Com10"), 0},
                 {QStringLiteral("Com"), 0},
                 {QString(), 0},
                 {QStringLiteral("COMx"), 0},
                 {QStringLiteral("Com３"), 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(PortMap::portNumber(c.name), c.number) << c.name.toStdString();
    }
}

} // namespace
