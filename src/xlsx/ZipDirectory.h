#pragma once

#include "xlsx/ZipEntry.h"

#include <QByteArray>
#include <vector>

class RawFile;

// The central directory of a zip archive: reading it from a file, finding members, and writing
// the records (local header, data descriptor, central directory, end record) of a new state.
// Archives that need the 64-bit extension are refused; a workbook never comes near 4 GB.
class ZipDirectory {
public:
    static constexpr int kLocalHeaderSize = 30;
    static constexpr int kDataDescriptorSize = 16;
    static constexpr int kEndRecordSize = 22;

    // Raises FileAccess, with the path in the description, when the file is not a zip archive.
    static ZipDirectory read(const RawFile& file);

    std::vector<ZipEntry> entries;
    quint32 offset = 0;
    quint32 size = 0;
    QByteArray comment;

    // Index of the member with this name, or -1.
    int find(const QByteArray& name) const;
    // Where the member's data begins, read from its local header.
    static qint64 dataOffset(const RawFile& file, const ZipEntry& entry);
    // Length of the data descriptor after the member's data (0 when it has none).
    static int dataDescriptorLength(const RawFile& file, const ZipEntry& entry, qint64 dataEnd);

    static QByteArray localHeader(const ZipEntry& entry);
    static QByteArray dataDescriptor(const ZipEntry& entry);
    static QByteArray centralRecord(const ZipEntry& entry);
    QByteArray centralRecords() const;
    QByteArray endRecord() const;
};
