#pragma once

#include <QByteArray>
#include <QtGlobal>

// The receiving side's decoding of a received .dat file: the stations' scrambling undone, and the
// text, which the stations write in code page 936, turned into UTF-8 when asked.
class TransferDecoder {
public:
    static QByteArray decode(const QByteArray& received, quint8 key, bool utf8);
};
