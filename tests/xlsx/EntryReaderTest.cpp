#include "xlsx/EntryReader.h"
#include "common/AppError.h"
#include "xlsx/RawFile.h"
#include "xlsx/ZipDirectory.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Python's zipfile writes one member of `size` bytes, then the member's declared length in both
// of its headers is set to `declared`, as a damaged or crafted workbook would have it.
bool writeArchive(const QString& path, bool deflated, qint64 size, qint64 declared) {
    QProcess python;
    python.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral(
             "import struct, sys, zipfile\n"
             "path, method = sys.argv[1], sys.argv[2]\n"
             "size, declared = int(sys.argv[3]), int(sys.argv[4])\n"
             "kind = zipfile.ZIP_DEFLATED if method == 'deflated' else zipfile.ZIP_STORED\n"
             "with zipfile.ZipFile(path, 'w', kind) as z:\n"
             "    z.writestr('xl/worksheets/sheet1.xml', b'<' * size)\n"
             "data = bytearray(open(path, 'rb').read())\n"
             "struct.pack_into('<I', data, data.rfind(b'PK\\x01\\x02') + 24, declared)\n"
             "struct.pack_into('<I', data, data.find(b'PK\\x03\\x04') + 22, declared)\n"
             "open(path, 'wb').write(data)\n"),
         path, deflated ? QStringLiteral("deflated") : QStringLiteral("stored"),
         QString::number(size), QString::number(declared)});
    if (!python.waitForFinished() || python.exitCode() != 0) {
        ADD_FAILURE() << "python3: " << python.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

// A member is handed on only as far as its declared length: one that inflates to more (a zip
// bomb under a small declared size) is refused before its excess is produced.
TEST(EntryReaderTest, AMemberIsNeverReadPastItsDeclaredLength) {
    constexpr qint64 kBig = 64LL * 1024 * 1024;
    const struct {
        const char* name;
        bool deflated;
        qint64 size;
        qint64 declared;
        bool whole;
    } cases[] = {
        {"deflated as declared", true, 300'000, 300'000, true},
        {"stored as declared", false, 300'000, 300'000, true},
        {"deflated to far more than declared", true, kBig, 1000, false},
        {"stored with more than declared", false, 600'000, 1000, false},
        {"deflated to less than declared", true, 1000, 300'000, false},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromUtf8(c.name) + QStringLiteral(".xlsx"));
        ASSERT_TRUE(writeArchive(path, c.deflated, c.size, c.declared));
        const RawFile file(path, RawFile::Mode::Read);
        const ZipDirectory directory = ZipDirectory::read(file);
        ASSERT_EQ(directory.entries.size(), 1u);
        qint64 handedOn = 0;
        bool refused = false;
        try {
            EntryReader::read(file, directory.entries[0],
                              [&](QByteArrayView piece) { handedOn += piece.size(); });
        } catch (const AppError&) {
            refused = true;
        }
        EXPECT_EQ(refused, !c.whole);
        EXPECT_LE(handedOn, c.declared);
        if (c.whole) {
            EXPECT_EQ(handedOn, c.size);
        }
    }
}

} // namespace
