/*
 * Reads and writes the ZIP records the workbook code needs, for single-volume archives without
 * ZIP64. read finds the end record near the end of the file, checks that the central directory
 * ends exactly where that record starts, and parses each central record into a ZipEntry.
 * dataOffset and dataDescriptorLength locate a member's bytes from its local header. The writers
 * build local headers, data descriptors, central records and the end record from ZipEntry and
 * directory fields. A directory that is read, edited and written back therefore keeps every field
 * it does not change.
 */
#include "xlsx/ZipDirectory.h"

#include "xlsx/LittleEndian.h"

#include "common/AppError.h"
#include "xlsx/RawFile.h"

#include <algorithm>

namespace {
// ZIP record signatures, compared as little-endian 32-bit values.
constexpr quint32 kLocalSignature = 0x04034b50;
constexpr quint32 kCentralSignature = 0x02014b50;
constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kDescriptorSignature = 0x08074b50;
// The fixed part of a central record, before its name, extra field and comment.
constexpr int kCentralHeaderSize = 46;
// The comment length is a 16-bit field, so the end record lies at most this far plus its own size
// from the file's end.
constexpr qint64 kLongestComment = 0xFFFF;

AppError notAZip(const RawFile& file, const QString& detail) {
    return AppError(ErrorNumber::FileAccess,
                    QStringLiteral("“%1”不是可用的Excel工作簿（%2）。").arg(file.path(), detail));
}

// The end record is the last one whose comment runs exactly to the end of the file.
qint64 findEndRecord(const QByteArray& tail) {
    // The scan runs backwards from the last place a record fits, so the first match is the last
    // record in the file. A signature that happens to sit inside a comment is skipped unless its
    // length field reaches exactly the end.
    for (qint64 at = tail.size() - ZipDirectory::kEndRecordSize; at >= 0; --at) {
        if (LittleEndian::u32(tail, at) == kEndSignature &&
            at + ZipDirectory::kEndRecordSize + LittleEndian::u16(tail, at + 20) == tail.size()) {
            return at;
        }
    }
    return -1;
}

// Reads the record at `at` and moves `at` past its name, extra field and comment. The fixed and
// variable parts are each bounds-checked before they are read. A size or offset of 0xFFFFFFFF
// means the real value is kept in ZIP64 records, which are refused.
ZipEntry parseCentral(const QByteArray& bytes, qint64& at, const RawFile& file) {
    if (at + kCentralHeaderSize > bytes.size() ||
        LittleEndian::u32(bytes, at) != kCentralSignature) {
        throw notAZip(file, QStringLiteral("目录损坏"));
    }
    ZipEntry entry;
    entry.versionMadeBy = LittleEndian::u16(bytes, at + 4);
    entry.versionNeeded = LittleEndian::u16(bytes, at + 6);
    entry.flags = LittleEndian::u16(bytes, at + 8);
    entry.method = LittleEndian::u16(bytes, at + 10);
    entry.modTime = LittleEndian::u16(bytes, at + 12);
    entry.modDate = LittleEndian::u16(bytes, at + 14);
    entry.crc = LittleEndian::u32(bytes, at + 16);
    entry.compressedSize = LittleEndian::u32(bytes, at + 20);
    entry.uncompressedSize = LittleEndian::u32(bytes, at + 24);
    const quint16 nameLength = LittleEndian::u16(bytes, at + 28);
    const quint16 extraLength = LittleEndian::u16(bytes, at + 30);
    const quint16 commentLength = LittleEndian::u16(bytes, at + 32);
    entry.diskStart = LittleEndian::u16(bytes, at + 34);
    entry.internalAttributes = LittleEndian::u16(bytes, at + 36);
    entry.externalAttributes = LittleEndian::u32(bytes, at + 38);
    entry.localHeaderOffset = LittleEndian::u32(bytes, at + 42);
    at += kCentralHeaderSize;
    if (at + nameLength + extraLength + commentLength > bytes.size()) {
        throw notAZip(file, QStringLiteral("目录损坏"));
    }
    entry.name = bytes.mid(at, nameLength);
    entry.extra = bytes.mid(at + nameLength, extraLength);
    entry.comment = bytes.mid(at + nameLength + extraLength, commentLength);
    at += nameLength + extraLength + commentLength;
    if (entry.compressedSize == 0xFFFFFFFF || entry.uncompressedSize == 0xFFFFFFFF ||
        entry.localHeaderOffset == 0xFFFFFFFF) {
        throw notAZip(file, QStringLiteral("不支持的ZIP64格式"));
    }
    return entry;
}
} // namespace

ZipDirectory ZipDirectory::read(const RawFile& file) {
    const qint64 fileSize = file.size();
    if (fileSize < kEndRecordSize) {
        throw notAZip(file, QStringLiteral("文件过短"));
    }
    // A file shorter than the longest possible end record plus comment is read whole.
    const qint64 tailLength = std::min(fileSize, kEndRecordSize + kLongestComment);
    const QByteArray tail = file.readAt(fileSize - tailLength, tailLength);
    const qint64 end = findEndRecord(tail);
    if (end < 0) {
        throw notAZip(file, QStringLiteral("找不到ZIP目录"));
    }
    const quint16 count = LittleEndian::u16(tail, end + 10);
    ZipDirectory directory;
    directory.size = LittleEndian::u32(tail, end + 12);
    directory.offset = LittleEndian::u32(tail, end + 16);
    directory.comment = tail.mid(end + kEndRecordSize);
    // A nonzero disk number, or a per-disk count that differs from the total, marks a split
    // archive.
    if (LittleEndian::u16(tail, end + 4) != 0 || LittleEndian::u16(tail, end + 6) != 0 ||
        LittleEndian::u16(tail, end + 8) != count) {
        throw notAZip(file, QStringLiteral("不支持分卷"));
    }
    if (count == 0xFFFF || directory.offset == 0xFFFFFFFF) {
        throw notAZip(file, QStringLiteral("不支持的ZIP64格式"));
    }
    // endOffset is the end record's position in the whole file. Requiring offset plus size to
    // reach it refuses archives with bytes between directory and end record, or with a wrong
    // offset.
    const qint64 endOffset = fileSize - tailLength + end;
    if (qint64(directory.offset) + directory.size != endOffset) {
        throw notAZip(file, QStringLiteral("目录位置不符"));
    }
    const QByteArray central = file.readAt(directory.offset, directory.size);
    qint64 at = 0;
    for (int i = 0; i < count; ++i) {
        directory.entries.push_back(parseCentral(central, at, file));
    }
    return directory;
}

// The first entry whose name matches byte for byte, or -1 when none does.
int ZipDirectory::find(const QByteArray& name) const {
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The local header is read because its own name and extra lengths, at 26 and 28, may differ from
// the central record's. The data starts after both.
qint64 ZipDirectory::dataOffset(const RawFile& file, const ZipEntry& entry) {
    const QByteArray header = file.readAt(entry.localHeaderOffset, kLocalHeaderSize);
    if (LittleEndian::u32(header, 0) != kLocalSignature) {
        throw notAZip(file, QStringLiteral("成员“%1”损坏").arg(QString::fromUtf8(entry.name)));
    }
    return qint64(entry.localHeaderOffset) + kLocalHeaderSize + LittleEndian::u16(header, 26) +
           LittleEndian::u16(header, 28);
}

// 0 without the descriptor flag. Otherwise the four bytes at dataEnd show whether the descriptor
// starts with its optional signature: 16 bytes with it, 12 without.
int ZipDirectory::dataDescriptorLength(const RawFile& file, const ZipEntry& entry, qint64 dataEnd) {
    if ((entry.flags & ZipEntry::kDataDescriptorFlag) == 0) {
        return 0;
    }
    const QByteArray start = file.readAt(dataEnd, 4);
    return LittleEndian::u32(start, 0) == kDescriptorSignature ? kDataDescriptorSize
                                                               : kDataDescriptorSize - 4;
}

// With the descriptor flag, CRC and sizes are written as 0 and carried in the descriptor after the
// data. The extra field is always written empty, so the data starts right after the name.
QByteArray ZipDirectory::localHeader(const ZipEntry& entry) {
    const bool trailing = (entry.flags & ZipEntry::kDataDescriptorFlag) != 0;
    QByteArray bytes;
    LittleEndian::put32(bytes, kLocalSignature);
    LittleEndian::put16(bytes, entry.versionNeeded);
    LittleEndian::put16(bytes, entry.flags);
    LittleEndian::put16(bytes, entry.method);
    LittleEndian::put16(bytes, entry.modTime);
    LittleEndian::put16(bytes, entry.modDate);
    LittleEndian::put32(bytes, trailing ? 0 : entry.crc);
    LittleEndian::put32(bytes, trailing ? 0 : entry.compressedSize);
    LittleEndian::put32(bytes, trailing ? 0 : entry.uncompressedSize);
    LittleEndian::put16(bytes, static_cast<quint16>(entry.name.size()));
    LittleEndian::put16(bytes, 0);
    bytes.append(entry.name);
    return bytes;
}

// Always written with its signature: the 16-byte form that appendable requires.
QByteArray ZipDirectory::dataDescriptor(const ZipEntry& entry) {
    QByteArray bytes;
    LittleEndian::put32(bytes, kDescriptorSignature);
    LittleEndian::put32(bytes, entry.crc);
    LittleEndian::put32(bytes, entry.compressedSize);
    LittleEndian::put32(bytes, entry.uncompressedSize);
    return bytes;
}

// Field order mirrors parseCentral. Name, extra and comment lengths are narrowed to 16 bits.
QByteArray ZipDirectory::centralRecord(const ZipEntry& entry) {
    QByteArray bytes;
    LittleEndian::put32(bytes, kCentralSignature);
    LittleEndian::put16(bytes, entry.versionMadeBy);
    LittleEndian::put16(bytes, entry.versionNeeded);
    LittleEndian::put16(bytes, entry.flags);
    LittleEndian::put16(bytes, entry.method);
    LittleEndian::put16(bytes, entry.modTime);
    LittleEndian::put16(bytes, entry.modDate);
    LittleEndian::put32(bytes, entry.crc);
    LittleEndian::put32(bytes, entry.compressedSize);
    LittleEndian::put32(bytes, entry.uncompressedSize);
    LittleEndian::put16(bytes, static_cast<quint16>(entry.name.size()));
    LittleEndian::put16(bytes, static_cast<quint16>(entry.extra.size()));
    LittleEndian::put16(bytes, static_cast<quint16>(entry.comment.size()));
    LittleEndian::put16(bytes, entry.diskStart);
    LittleEndian::put16(bytes, entry.internalAttributes);
    LittleEndian::put32(bytes, entry.externalAttributes);
    LittleEndian::put32(bytes, entry.localHeaderOffset);
    bytes.append(entry.name);
    bytes.append(entry.extra);
    bytes.append(entry.comment);
    return bytes;
}

QByteArray ZipDirectory::centralRecords() const {
    QByteArray bytes;
    for (const ZipEntry& entry : entries) {
        bytes.append(centralRecord(entry));
    }
    return bytes;
}

// Written as a single-disk archive, with disk numbers 0 and the entry count given twice. Callers
// set size and offset first, after building the central records.
QByteArray ZipDirectory::endRecord() const {
    QByteArray bytes;
    LittleEndian::put32(bytes, kEndSignature);
    LittleEndian::put16(bytes, 0);
    LittleEndian::put16(bytes, 0);
    LittleEndian::put16(bytes, static_cast<quint16>(entries.size()));
    LittleEndian::put16(bytes, static_cast<quint16>(entries.size()));
    LittleEndian::put32(bytes, size);
    LittleEndian::put32(bytes, offset);
    LittleEndian::put16(bytes, static_cast<quint16>(comment.size()));
    bytes.append(comment);
    return bytes;
}
