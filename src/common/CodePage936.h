#pragma once

#include <QByteArray>
#include <QString>

// Conversion between the program's texts and code page 936 (GBK), the encoding of every text
// file the program writes. A character that GBK cannot hold is an AppError, never a silent "?".
class CodePage936 {
public:
    static QByteArray encode(const QString& text);
    // Bytes that are not valid GBK decode to U+FFFD, so that a damaged file can still be read.
    static QString decode(const QByteArray& bytes);
    static bool canEncode(const QString& text);
};
