#pragma once

#include <QByteArray>
#include <QtGlobal>

// One member of a zip archive as its central directory describes it. Every field is kept, so a
// member that the program does not change is written back exactly as it was.
struct ZipEntry {
    static constexpr quint16 kStored = 0;
    static constexpr quint16 kDeflated = 8;
    // The sizes and checksum follow the data instead of standing in the local header.
    static constexpr quint16 kDataDescriptorFlag = 0x0008;
    static constexpr quint16 kUtf8NameFlag = 0x0800;

    quint16 versionMadeBy = 20;
    quint16 versionNeeded = 20;
    quint16 flags = 0;
    quint16 method = kStored;
    quint16 modTime = 0;
    quint16 modDate = 0x21; // 1980-01-01, the earliest date a zip member can carry
    quint32 crc = 0;
    quint32 compressedSize = 0;
    quint32 uncompressedSize = 0;
    quint16 diskStart = 0;
    quint16 internalAttributes = 0;
    quint32 externalAttributes = 0;
    quint32 localHeaderOffset = 0;
    QByteArray name;
    QByteArray extra;
    QByteArray comment;
};
