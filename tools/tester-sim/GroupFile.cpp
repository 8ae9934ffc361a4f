/*
 * Loads a group from a file holding its parameter frame, either as raw bytes or as hex words, and
 * turns every read or decode failure into std::runtime_error.
 */
#include "GroupFile.h"

#include <QFile>
#include <QList>
#include <stdexcept>

SimGroup GroupFile::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    }
    // Anything longer than a hex line of a frame is not a group file.
    constexpr qint64 kLongestFile = 4096;
    // At most 4096 bytes are read; anything beyond is dropped without notice.
    const QByteArray content = file.read(kLongestFile);
    // Content of exactly 51 bytes is always taken as raw, even when it is text.
    const QByteArray frame =
        content.size() == SimGroup::kFrameBytes ? content : frameFromHexText(content);
    try {
        return SimGroup::fromFrame(frame);
    } catch (const std::invalid_argument& error) {
        // The decoder's message is prefixed with the path so the operator knows which file is
        // wrong.
        throw std::runtime_error(path.toStdString() + ": " + error.what());
    }
}

QByteArray GroupFile::frameFromHexText(const QByteArray& text) {
    QByteArray frame;
    // simplified turns line breaks and runs of spaces into single spaces; an empty file leaves one
    // empty word, which fails as a hex byte.
    for (const QByteArray& word : text.simplified().split(' ')) {
        if (word == "<" || word == ">") {
            continue;
        }
        bool ok = false;
        const uint value = word.toUInt(&ok, 16);
        if (!ok || value > 0xFF) {
            throw std::runtime_error("not a hex byte: \"" + word.toStdString() + "\"");
        }
        frame.append(static_cast<char>(value));
    }
    return frame;
}
