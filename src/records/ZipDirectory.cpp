/*
 * Reads and writes the ZIP structure of a workbook file. `read` finds the end-of-central-directory
 * record among the file's last bytes and accepts only single-disk, non-ZIP64 archives whose
 * central directory sits directly before that record. It then parses every central header into a
 * ZipEntry. `dataOffset` and `dataDescriptorLength` locate an entry's compressed bytes in the
 * file. The writers serialise entries back into local headers, data descriptors, central records
 * and an end record, in the field order that parsing reads them.
 */
#include "records/ZipDirectory.h"

#include "common/AppError.h"
#include "records/RawFile.h"

#include <QtEndian>
#include <algorithm>

namespace {
constexpr quint32 kLocalSignature = 0x04034b50;
constexpr quint32 kCentralSignature = 0x02014b50;
constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kDescriptorSignature = 0x08074b50;
constexpr int kCentralHeaderSize = 46;
// The comment length is a 16-bit field, so the end record lies within the last `kEndRecordSize +
// kLongestComment` bytes.
constexpr qint64 kLongestComment = 0xFFFF;

AppError notAZip(const RawFile& file, const QString& detail) {
    return AppError(ErrorNumber::FileAccess,
                    QStringLiteral("“%1”不是可用的Excel工作簿（%2）。").arg(file.path(), detail));
}

// There is no bounds check here: the caller must ensure that `at` plus the width lies inside
// `bytes`.
quint16 u16(const QByteArray& bytes, qint64 at) {
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 u32(const QByteArray& bytes, qint64 at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

void put16(QByteArray& bytes, quint16 value) {
    char raw[2];
    qToLittleEndian(value, raw);
    bytes.append(raw, 2);
}

void put32(QByteArray& bytes, quint32 value) {
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

// The end record is the last one whose comment runs exactly to the end of the file.
qint64 findEndRecord(const QByteArray& tail) {
    // Scanning backwards from the last position where a whole record fits finds the latest
    // candidate first. Requiring the comment length at offset 20 to reach the file's end exactly
    // rejects a signature that happens to occur inside a comment.
    for (qint64 at = tail.size() - ZipDirectory::kEndRecordSize; at >= 0; --at) {
        if (u32(tail, at) == kEndSignature &&
            at + ZipDirectory::kEndRecordSize + u16(tail, at + 20) == tail.size()) {
            return at;
        }
    }
    return -1;
}

ZipEntry parseCentral(const QByteArray& bytes, qint64& at, const RawFile& file) {
    // Checks that the fixed part fits before any field is read.
    if (at + kCentralHeaderSize > bytes.size() || u32(bytes, at) != kCentralSignature) {
        throw notAZip(file, QStringLiteral("目录损坏"));
    }
    ZipEntry entry;
    entry.versionMadeBy = u16(bytes, at + 4);
    entry.versionNeeded = u16(bytes, at + 6);
    entry.flags = u16(bytes, at + 8);
    entry.method = u16(bytes, at + 10);
    entry.modTime = u16(bytes, at + 12);
    entry.modDate = u16(bytes, at + 14);
    entry.crc = u32(bytes, at + 16);
    entry.compressedSize = u32(bytes, at + 20);
    entry.uncompressedSize = u32(bytes, at + 24);
    const quint16 nameLength = u16(bytes, at + 28);
    const quint16 extraLength = u16(bytes, at + 30);
    const quint16 commentLength = u16(bytes, at + 32);
    entry.diskStart = u16(bytes, at + 34);
    entry.internalAttributes = u16(bytes, at + 36);
    entry.externalAttributes = u32(bytes, at + 38);
    entry.localHeaderOffset = u32(bytes, at + 42);
    at += kCentralHeaderSize;
    // Checks that the variable-length name, extra and comment fit before they are copied.
    if (at + nameLength + extraLength + commentLength > bytes.size()) {
        throw notAZip(file, QStringLiteral("目录损坏"));
    }
    entry.name = bytes.mid(at, nameLength);
    entry.extra = bytes.mid(at + nameLength, extraLength);
    entry.comment = bytes.mid(at + nameLength + extraLength, commentLength);
    at += nameLength + extraLength + commentLength;
    // In the ZIP format, an all-ones value means the real value lives in a ZIP64 extra field,
    // which is not read here.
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
    // A file shorter than the largest possible tail is read whole.
    const qint64 tailLength = std::min(fileSize, kEndRecordSize + kLongestComment);
    const QByteArray tail = file.readAt(fileSize - tailLength, tailLength);
    const qint64 end = findEndRecord(tail);
    if (end < 0) {
        throw notAZip(file, QStringLiteral("找不到ZIP目录"));
    }
    const quint16 count = u16(tail, end + 10);
    ZipDirectory directory;
    directory.size = u32(tail, end + 12);
    directory.offset = u32(tail, end + 16);
    directory.comment = tail.mid(end + kEndRecordSize);
    // Offsets 4 and 6 are disk numbers and 8 is the count on this disk. A split archive would have
    // non-zero disk numbers or differing counts.
    if (u16(tail, end + 4) != 0 || u16(tail, end + 6) != 0 || u16(tail, end + 8) != count) {
        throw notAZip(file, QStringLiteral("不支持分卷"));
    }
    if (count == 0xFFFF || directory.offset == 0xFFFFFFFF) {
        throw notAZip(file, QStringLiteral("不支持的ZIP64格式"));
    }
    const qint64 endOffset = fileSize - tailLength + end;
    // The directory must end exactly where the end record begins. For example, with the end record
    // at 9978, offset 9000 requires size 978.
    if (qint64(directory.offset) + directory.size != endOffset) {
        throw notAZip(file, QStringLiteral("目录位置不符"));
    }
    const QByteArray central = file.readAt(directory.offset, directory.size);
    qint64 at = 0;
    // Entries are parsed back to back, with `at` advanced past each one. A shortfall throws
    // instead of returning fewer entries.
    for (int i = 0; i < count; ++i) {
        directory.entries.push_back(parseCentral(central, at, file));
    }
    return directory;
}

// Names are compared as exact bytes; the first match wins, and -1 means none.
int ZipDirectory::find(const QByteArray& name) const {
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

qint64 ZipDirectory::dataOffset(const RawFile& file, const ZipEntry& entry) {
    const QByteArray header = file.readAt(entry.localHeaderOffset, kLocalHeaderSize);
    if (u32(header, 0) != kLocalSignature) {
        throw notAZip(file, QStringLiteral("成员“%1”损坏").arg(QString::fromUtf8(entry.name)));
    }
    // The name and extra lengths are taken from the local header (offsets 26 and 28), since its
    // extra field can differ from the central one.
    return qint64(entry.localHeaderOffset) + kLocalHeaderSize + u16(header, 26) + u16(header, 28);
}

int ZipDirectory::dataDescriptorLength(const RawFile& file, const ZipEntry& entry, qint64 dataEnd) {
    if ((entry.flags & ZipEntry::kDataDescriptorFlag) == 0) {
        return 0;
    }
    const QByteArray start = file.readAt(dataEnd, 4);
    // The descriptor's signature is optional in the format; without it the descriptor is four
    // bytes shorter.
    return u32(start, 0) == kDescriptorSignature ? kDataDescriptorSize : kDataDescriptorSize - 4;
}

QByteArray ZipDirectory::localHeader(const ZipEntry& entry) {
    const bool trailing = (entry.flags & ZipEntry::kDataDescriptorFlag) != 0;
    QByteArray bytes;
    put32(bytes, kLocalSignature);
    put16(bytes, entry.versionNeeded);
    put16(bytes, entry.flags);
    put16(bytes, entry.method);
    put16(bytes, entry.modTime);
    put16(bytes, entry.modDate);
    // With a data descriptor, the CRC and sizes are written as zero here and follow the data in
    // `dataDescriptor`.
    put32(bytes, trailing ? 0 : entry.crc);
    put32(bytes, trailing ? 0 : entry.compressedSize);
    put32(bytes, trailing ? 0 : entry.uncompressedSize);
    put16(bytes, static_cast<quint16>(entry.name.size()));
    // No extra field is written, so this header is `kLocalHeaderSize` plus the name length long,
    // whatever the original had.
    put16(bytes, 0);
    bytes.append(entry.name);
    return bytes;
}

QByteArray ZipDirectory::dataDescriptor(const ZipEntry& entry) {
    QByteArray bytes;
    put32(bytes, kDescriptorSignature);
    put32(bytes, entry.crc);
    put32(bytes, entry.compressedSize);
    put32(bytes, entry.uncompressedSize);
    return bytes;
}

// Writes the same fields at the same offsets that `parseCentral` reads, so a read entry is written
// back unchanged.
QByteArray ZipDirectory::centralRecord(const ZipEntry& entry) {
    QByteArray bytes;
    put32(bytes, kCentralSignature);
    put16(bytes, entry.versionMadeBy);
    put16(bytes, entry.versionNeeded);
    put16(bytes, entry.flags);
    put16(bytes, entry.method);
    put16(bytes, entry.modTime);
    put16(bytes, entry.modDate);
    put32(bytes, entry.crc);
    put32(bytes, entry.compressedSize);
    put32(bytes, entry.uncompressedSize);
    put16(bytes, static_cast<quint16>(entry.name.size()));
    put16(bytes, static_cast<quint16>(entry.extra.size()));
    put16(bytes, static_cast<quint16>(entry.comment.size()));
    put16(bytes, entry.diskStart);
    put16(bytes, entry.internalAttributes);
    put32(bytes, entry.externalAttributes);
    put32(bytes, entry.localHeaderOffset);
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

QByteArray ZipDirectory::endRecord() const {
    QByteArray bytes;
    put32(bytes, kEndSignature);
    put16(bytes, 0);
    put16(bytes, 0);
    // Both counts are the entry count, truncated to 16 bits. `size` and `offset` are written as
    // the fields hold them, so they must match where `centralRecords()` is placed and how long it
    // is.
    put16(bytes, static_cast<quint16>(entries.size()));
    put16(bytes, static_cast<quint16>(entries.size()));
    put32(bytes, size);
    put32(bytes, offset);
    put16(bytes, static_cast<quint16>(comment.size()));
    bytes.append(comment);
    return bytes;
}
