#include "transfer/TransferFiles.h"

#include "common/AppError.h"

#include <QFile>
#include <filesystem>
#include <system_error>

QString TransferFiles::textPath(const QString& appDir) {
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
    writeWhole(scrambledPath(appDir), ScrambleTransferFile(text, key));
}

// Scratch files: rebuilt from the pending queue before every upload, which reads them at once,
// so they are replaced whole by a rename but never waited for on the disk; the queue is what
// must last. The fresh copy is made new, never opened through whatever lies at its name, so a
// link planted there cannot send the records into a file elsewhere.
void TransferFiles::writeWhole(const QString& path, const QByteArray& content) {
    const QString fresh = path + QStringLiteral(".new");
    QFile::remove(fresh);
    QFile file(fresh);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
                         file.write(content) == content.size() && file.flush();
    const QString failure = file.errorString();
    file.close();
    std::error_code renameFailure;
    if (written) {
        std::filesystem::rename(QFile::encodeName(fresh).toStdString(),
                                QFile::encodeName(path).toStdString(), renameFailure);
    }
    if (!written || renameFailure) {
        QFile::remove(fresh);
        throw AppError(
            ErrorNumber::FileAccess,
            QStringLiteral("传输文件 %1 不能写入：%2")
                .arg(path, written ? QString::fromLocal8Bit(renameFailure.message()) : failure));
    }
}
