// A workbook beside a record file, made of the input in one of two ways: the input's bytes as
// the whole file (the zip directory and members as they lie), or a well-formed package whose
// parts (package and workbook relationships, workbook, sheet, shared strings) are the input's
// texts, so that the sheet scanner and readers see any XML. Reading either gives rows or a
// FileAccess error; an append that succeeds to a workbook that reads must read back at the row
// it reports, and a second one below it.

#include "FuzzCheck.h"

#include "common/AppError.h"
#include "xlsx/Deflate.h"
#include "xlsx/Workbook.h"
#include "xlsx/ZipDirectory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <vector>

namespace {

enum Layout : std::uint8_t {
    kDeflatedSheet = 1,
    kSheetDescriptor = 2,
    kSharedStrings = 4,
};

QByteArray bytesOf(const std::string& text) {
    return QByteArray(text.data(), qsizetype(text.size()));
}

// Members in order, each with a valid local header and checksum, then the central directory.
class Package {
public:
    void add(const QByteArray& name, const QByteArray& content, bool deflated, bool descriptor) {
        ZipEntry entry;
        entry.name = name;
        entry.method = deflated ? ZipEntry::kDeflated : ZipEntry::kStored;
        entry.flags = descriptor ? ZipEntry::kDataDescriptorFlag : 0;
        const QByteArray data = deflated ? Deflate::segment(content, Deflate::End::Last) : content;
        entry.crc = Deflate::crc(content);
        entry.compressedSize = quint32(data.size());
        entry.uncompressedSize = quint32(content.size());
        entry.localHeaderOffset = quint32(bytes_.size());
        bytes_ += ZipDirectory::localHeader(entry) + data;
        if (descriptor) {
            bytes_ += ZipDirectory::dataDescriptor(entry);
        }
        directory_.entries.push_back(entry);
    }

    QByteArray bytes() {
        const QByteArray central = directory_.centralRecords();
        directory_.offset = quint32(bytes_.size());
        directory_.size = quint32(central.size());
        return bytes_ + central + directory_.endRecord();
    }

private:
    QByteArray bytes_;
    ZipDirectory directory_;
};

QByteArray packageFrom(FuzzedDataProvider& input) {
    const auto layout = input.ConsumeIntegral<std::uint8_t>();
    const QByteArray packageRelationships = bytesOf(input.ConsumeRandomLengthString());
    const QByteArray workbook = bytesOf(input.ConsumeRandomLengthString());
    const QByteArray workbookRelationships = bytesOf(input.ConsumeRandomLengthString());
    const QByteArray sharedStrings = bytesOf(input.ConsumeRandomLengthString());
    const QByteArray sheet = bytesOf(input.ConsumeRemainingBytesAsString());
    Package package;
    package.add("_rels/.rels", packageRelationships, false, false);
    package.add("xl/workbook.xml", workbook, false, false);
    package.add("xl/_rels/workbook.xml.rels", workbookRelationships, false, false);
    if ((layout & kSharedStrings) != 0) {
        package.add("xl/sharedStrings.xml", sharedStrings, false, false);
    }
    package.add("xl/worksheets/sheet1.xml", sheet, (layout & kDeflatedSheet) != 0,
                (layout & kSheetDescriptor) != 0);
    return package.bytes();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    fuzzCheck(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the scratch file opens");
    fuzzCheck(file.write(bytes) == bytes.size(), "the scratch file is written");
}

// Lock, journal and replacement files of the last input go, so each input starts alone.
void emptyFolder(const QString& path) {
    QDir folder(path);
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        folder.remove(name);
    }
}

std::optional<SheetRows::Rows> rowsOf(const QString& path) {
    try {
        return Workbook::readRows(path);
    } catch (const AppError& error) {
        fuzzCheck(error.number() == ErrorNumber::FileAccess, "a bad workbook is a FileAccess");
        return std::nullopt;
    }
}

std::optional<quint32> append(const QString& path, const std::vector<QString>& cells) {
    try {
        return Workbook::appendRow(path, path + QStringLiteral(".no-template"), cells);
    } catch (const AppError& error) {
        fuzzCheck(error.number() == ErrorNumber::FileAccess, "a failed append is a FileAccess");
        return std::nullopt;
    }
}

void checkRow(const SheetRows::Rows& rows, quint32 row, const std::vector<QString>& cells) {
    const QMap<QString, QString> found = rows.value(int(row));
    fuzzCheck(found.value(QStringLiteral("A")) == cells.at(0) &&
                  found.value(QStringLiteral("B")) == cells.at(1) &&
                  !found.contains(QStringLiteral("C")),
              "an appended row reads back at its number");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir folder;
    emptyFolder(folder.path());
    const QString path = folder.filePath(QStringLiteral("record.xlsx"));
    FuzzedDataProvider input(data, size);
    const bool wholeFile = input.ConsumeBool();
    writeFile(path,
              wholeFile ? bytesOf(input.ConsumeRemainingBytesAsString()) : packageFrom(input));

    // The appender reads only what it needs (not the shared strings, for one), so it may take
    // rows where a whole read fails; only what read before must read after.
    const bool readable = rowsOf(path).has_value();
    const std::vector<QString> first{QStringLiteral("甲"), QStringLiteral("a<&>\""), QString()};
    const std::vector<QString> second{QStringLiteral(" b "), QStringLiteral("乙"), QString()};
    const std::optional<quint32> firstRow = append(path, first);
    if (!firstRow) {
        return 0;
    }
    const std::optional<quint32> secondRow = append(path, second);
    fuzzCheck(secondRow ? *secondRow > *firstRow : *firstRow == Workbook::kLastRow,
              "a second append goes below the first unless the sheet is full");
    const std::optional<SheetRows::Rows> rows = rowsOf(path);
    if (!readable) {
        return 0;
    }
    fuzzCheck(rows.has_value(), "a workbook that read before its appends reads after them");
    checkRow(*rows, *firstRow, first);
    if (secondRow) {
        checkRow(*rows, *secondRow, second);
    }
    return 0;
}
