/*
 * Writes the transfer text twice next to the program: once as plain text, and once with every byte
 * XORed with a one-byte key. Each file is replaced whole or not at all.
 */
#include "records/TransferFiles.h"

#include "common/AppError.h"

#include <QSaveFile>

QString TransferFiles::textPath(const QString& appDir) {
    // appDir is joined without a separator, so it must already end with one.
    return appDir + QStringLiteral("tmp.wq");
}

QString TransferFiles::scrambledPath(const QString& appDir) {
    return appDir + QStringLiteral("tmp.dat");
}

QByteArray TransferFiles::ScrambleTransferFile(const QByteArray& text, quint8 key) {
    QByteArray scrambled = text;
    for (char& byte : scrambled) {
        byte = static_cast<char>(static_cast<quint8>(byte) ^ key);
    }
    return scrambled;
}

void TransferFiles::write(const QString& appDir, const QByteArray& text, quint8 key) {
    writeWhole(textPath(appDir), text);
    // The plain file is replaced first, so if the scrambled write throws, tmp.wq already holds the
    // new text.
    writeWhole(scrambledPath(appDir), ScrambleTransferFile(text, key));
}

void TransferFiles::writeWhole(const QString& path, const QByteArray& content) {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() ||
        !file.commit()) {
        throw AppError(ErrorNumber::FileAccess,
                       QStringLiteral("传输文件 %1 不能写入：%2").arg(path, file.errorString()));
    }
}
