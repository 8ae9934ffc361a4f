/*
 * Static helpers that read 16, 32 and 64-bit little-endian integers at a byte offset of an array,
 * and that append integers in that byte order. The readers need at plus the width to lie within
 * the array.
 */
#pragma once

#include <QByteArray>
#include <QtEndian>

// The little-endian integers of zip records and of the workbook's own bookkeeping, read at a
// position or appended.
class LittleEndian {
public:
    static quint16 u16(const QByteArray& bytes, qint64 at) {
        return qFromLittleEndian<quint16>(bytes.constData() + at);
    }
    static quint32 u32(const QByteArray& bytes, qint64 at) {
        return qFromLittleEndian<quint32>(bytes.constData() + at);
    }
    static quint64 u64(const QByteArray& bytes, qint64 at) {
        return qFromLittleEndian<quint64>(bytes.constData() + at);
    }
    static void put16(QByteArray& bytes, quint16 value) { append(bytes, value); }
    static void put32(QByteArray& bytes, quint32 value) { append(bytes, value); }
    static void put64(QByteArray& bytes, quint64 value) { append(bytes, value); }

private:
    // qToLittleEndian fills the buffer in little-endian order on any host, so the appended bytes
    // are the same on every machine.
    template <class T> static void append(QByteArray& bytes, T value) {
        char raw[sizeof(T)];
        qToLittleEndian(value, raw);
        bytes.append(raw, sizeof(T));
    }
};
