/*
 * Finds and loads the program's help guide as a rich document: guidePath chooses between the
 * user's help.rtf and the shipped one, and load reads the chosen file through RtfReader. Every
 * failure, whether the file is missing, oversized, unreadable or broken, comes back as a
 * one-paragraph bold notice in place of the guide, so the caller always has something to show.
 */
#include "shell/HelpDocument.h"

#include "common/AppError.h"
#include "richtext/RtfReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

RichDocument notice(const QString& text) {
    RichDocument document = RichDocument::paragraph(text);
    // Makes the paragraph's first piece of text bold.
    document.blocks.first().cells.first().first().format.bold = true;
    return document;
}

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// The mark the build's guide generator leaves in the guides it writes.
const QByteArray kShippedGenerator = QByteArrayLiteral("{\\*\\generator generate-help;}");
// The generator group stands in the header, well within this.
constexpr qint64 kHeaderBytes = 4096;

bool isShippedGuide(const QString& path) {
    QFile file(path);
    // Only the first kHeaderBytes are read, so the check stays cheap on a large file.
    return file.open(QIODevice::ReadOnly) && file.read(kHeaderBytes).contains(kShippedGenerator);
}

} // namespace

QString HelpDocument::guidePath(const QString& appDir, const QString& shippedFolder) {
    const QString own = QDir(appDir).filePath(QStringLiteral("help.rtf"));
    // A help.rtf in the data folder that still carries the generator mark is a copy of a shipped
    // guide, so the shipped folder's file is used instead; a file without the mark is the user's
    // own.
    if (QFileInfo(own).isFile() && !isShippedGuide(own)) {
        return own;
    }
    return QDir(shippedFolder).filePath(QStringLiteral("help.rtf"));
}

RichDocument HelpDocument::load(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        return notice(QStringLiteral("找不到说明文件“%1”。请重新安装本程序，再打开本窗口。")
                          .arg(shown(path)));
    }
    // Checked before the file is read whole.
    if (info.size() > kLargestFile) {
        return notice(QStringLiteral("说明文件“%1”过大，不是本程序的说明文件。").arg(shown(path)));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return notice(
            QStringLiteral("说明文件“%1”无法读取：%2").arg(shown(path), file.errorString()));
    }
    try {
        RtfReader::Result result = RtfReader::read(file.readAll());
        switch (result.outcome) {
        case RtfReader::Outcome::Complete:
            return result.document;
        case RtfReader::Outcome::Incomplete:
            // The readable part stays in front, with the notice appended as its last block.
            result.document.blocks.append(
                notice(QStringLiteral("（说明文件不完整，以上只是能读出的部分。）")).blocks);
            return result.document;
        case RtfReader::Outcome::NotRtf:
            // Falls through to the damaged-file notice after the switch.
            break;
        }
    } catch (const AppError& error) {
        return notice(
            QStringLiteral("说明文件“%1”无法显示：%2").arg(shown(path), error.description()));
    }
    return notice(QStringLiteral("说明文件“%1”已损坏，不是可以显示的 RTF 文件。").arg(shown(path)));
}
