#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The two transfer files in the data folder: the text report tmp.wq and its scrambled copy
// tmp.dat, the file that is uploaded.
class TransferFiles {
public:
    static QString textPath(const QString& appDir);
    static QString scrambledPath(const QString& appDir);

    // Every byte XORed with the key: the result has the text's length, and scrambling it again
    // with the same key gives the text back.
    static QByteArray ScrambleTransferFile(const QByteArray& text, quint8 key);

    // Writes tmp.wq with the text and tmp.dat with its scrambled bytes. Each file is written
    // under a temporary name and renamed into place, so a reader finds either the old file or
    // the new one whole. Raises FileAccess when either cannot be written; the upload must then
    // not go ahead, since tmp.dat would not be this text.
    static void write(const QString& appDir, const QByteArray& text, quint8 key);

private:
    static void writeWhole(const QString& path, const QByteArray& content);
};
