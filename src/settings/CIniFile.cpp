#include "settings/CIniFile.h"

#include "common/AppError.h"
#include "common/CodePage936.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <limits>
#include <optional>
#include <vector>

namespace {

const QString CannotRead = QStringLiteral("不能读取");
const QString WriteFailed = QStringLiteral("写入失败");
const QString NoFileGiven = QStringLiteral("没有指定 INI 文件");

// One line of the file as it lies on disk: its text and its own line ending ("\r\n", "\n", or
// nothing for a last line without a final newline).
struct RawLine {
    QByteArray text;
    QByteArray ending;
};

using RawLines = std::vector<RawLine>;

// Where a key lies in the file; -1 where there is no such line.
struct KeyLocation {
    int sectionLine = -1;
    int lastEntryLine = -1;
    int keyLine = -1;
};

// Blanks as the private-profile functions trim them around names and values.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

QByteArray trimBlanks(const QByteArray& bytes) {
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end && isBlank(bytes[begin])) {
        ++begin;
    }
    while (end > begin && isBlank(bytes[end - 1])) {
        --end;
    }
    return bytes.mid(begin, end - begin);
}

RawLines splitLines(const QByteArray& file) {
    RawLines lines;
    qsizetype start = 0;
    while (start < file.size()) {
        const qsizetype newline = file.indexOf('\n', start);
        if (newline < 0) {
            lines.push_back({file.mid(start), QByteArray()});
            break;
        }
        const bool crlf = newline > start && file[newline - 1] == '\r';
        const qsizetype textEnd = crlf ? newline - 1 : newline;
        lines.push_back({file.mid(start, textEnd - start), crlf ? "\r\n" : "\n"});
        start = newline + 1;
    }
    return lines;
}

QByteArray joinLines(const RawLines& lines) {
    QByteArray file;
    for (const RawLine& line : lines) {
        file += line.text;
        file += line.ending;
    }
    return file;
}

// The file keeps the line ending its first line has; a new file gets CRLF, as on the platform
// the files come from.
QByteArray lineEndingStyle(const RawLines& lines) {
    if (!lines.empty() && !lines.front().ending.isEmpty()) {
        return lines.front().ending;
    }
    return "\r\n";
}

bool isBlank(QChar c) {
    return c.unicode() < 0x80 && isBlank(static_cast<char>(c.unicode()));
}

// Only the ASCII blanks, so that an ideographic space stays part of a name.
QString trimmedName(const QString& name) {
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && isBlank(name[begin])) {
        ++begin;
    }
    while (end > begin && isBlank(name[end - 1])) {
        --end;
    }
    return name.mid(begin, end - begin);
}

std::optional<QString> sectionName(const QByteArray& line) {
    const QString text = CodePage936::decode(trimBlanks(line));
    const qsizetype close = text.lastIndexOf(QLatin1Char(']'));
    if (!text.startsWith(QLatin1Char('[')) || close < 0) {
        return std::nullopt;
    }
    return trimmedName(text.mid(1, close - 1));
}

bool isCommentOrBlank(const QByteArray& line) {
    const QByteArray trimmed = trimBlanks(line);
    return trimmed.isEmpty() || trimmed.startsWith(';');
}

// '=' lies below the range of GBK trail bytes, so the first '=' byte is the first '=' character.
std::optional<QString> keyName(const QByteArray& line) {
    const qsizetype equals = line.indexOf('=');
    if (equals < 0 || isCommentOrBlank(line)) {
        return std::nullopt;
    }
    return CodePage936::decode(trimBlanks(line.left(equals)));
}

bool sameName(const QString& stored, const QString& wanted) {
    return stored.compare(wanted, Qt::CaseInsensitive) == 0;
}

// The first section of that name is the section; later duplicates are left alone, so that a
// read and a write always see the same line.
KeyLocation locate(const RawLines& lines, const QString& section, const QString& key) {
    KeyLocation location;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        const std::optional<QString> name = sectionName(lines[i].text);
        if (name) {
            if (location.sectionLine >= 0) {
                break;
            }
            if (sameName(*name, section)) {
                location.sectionLine = i;
                location.lastEntryLine = i;
            }
            continue;
        }
        if (location.sectionLine < 0) {
            continue;
        }
        if (!isCommentOrBlank(lines[i].text)) {
            location.lastEntryLine = i;
        }
        const std::optional<QString> stored = keyName(lines[i].text);
        if (stored && sameName(*stored, key)) {
            location.keyLine = i;
            break;
        }
    }
    return location;
}

// Missing file: empty content. A file that exists but cannot be read: nothing.
std::optional<QByteArray> readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.exists()) {
        return QByteArray();
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

// The raw value bytes of the key, blanks around them removed; nothing for an absent key.
std::optional<QByteArray> storedValue(const QString& path, const QString& section,
                                      const QString& key) {
    const QString wantedSection = trimmedName(section);
    const QString wantedKey = trimmedName(key);
    if (path.isEmpty() || wantedSection.isEmpty() || wantedKey.isEmpty()) {
        return std::nullopt;
    }
    const std::optional<QByteArray> file = readWholeFile(path);
    if (!file) {
        return std::nullopt;
    }
    const RawLines lines = splitLines(*file);
    const KeyLocation location = locate(lines, wantedSection, wantedKey);
    if (location.keyLine < 0) {
        return std::nullopt;
    }
    const QByteArray& line = lines[location.keyLine].text;
    return trimBlanks(line.mid(line.indexOf('=') + 1));
}

// Like the platform's integer read: digits at the start, no sign; too many digits saturate
// instead of wrapping into a number that was never written.
qint32 leadingNumber(const QByteArray& value) {
    qint64 number = 0;
    for (char c : value) {
        if (c < '0' || c > '9') {
            break;
        }
        number = number * 10 + (c - '0');
        if (number > std::numeric_limits<qint32>::max()) {
            return std::numeric_limits<qint32>::max();
        }
    }
    return static_cast<qint32>(number);
}

qsizetype gbkCharacterLength(const QByteArray& bytes, qsizetype at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x81 || lead > 0xFE || at + 1 >= bytes.size()) {
        return 1;
    }
    const auto trail = static_cast<unsigned char>(bytes[at + 1]);
    return (trail >= 0x40 && trail <= 0xFE && trail != 0x7F) ? 2 : 1;
}

// Cuts at a character boundary, so that a double-byte character is never split in half.
QByteArray cutToBytes(const QByteArray& bytes, qsizetype limit) {
    qsizetype end = 0;
    while (end < bytes.size()) {
        const qsizetype next = end + gbkCharacterLength(bytes, end);
        if (next > limit) {
            break;
        }
        end = next;
    }
    return bytes.left(end);
}

bool hasLineBreak(const QString& text) {
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// Names and values that would not read back as the same entry (a line break would even add
// lines of its own to the file) are refused rather than written.
bool canBeStored(const QString& section, const QString& key, const QString& value) {
    return !section.isEmpty() && !key.isEmpty() && !hasLineBreak(section) && !hasLineBreak(key) &&
           !hasLineBreak(value) && !section.contains(QLatin1Char(']')) &&
           !key.contains(QLatin1Char('=')) && !key.startsWith(QLatin1Char(';')) &&
           !key.startsWith(QLatin1Char('['));
}

void replaceValue(RawLine& line, const QByteArray& value) {
    qsizetype valueStart = line.text.indexOf('=') + 1;
    while (valueStart < line.text.size() &&
           (line.text[valueStart] == ' ' || line.text[valueStart] == '\t')) {
        ++valueStart;
    }
    line.text = line.text.left(valueStart) + value;
}

// A new line ends in the file's style, except when it becomes the last line of a file without
// a final newline: the file keeps having none, and the line before it gets an ending.
void insertAfter(RawLines& lines, int after, const QByteArray& text, const QByteArray& style) {
    QByteArray ending = style;
    if (after >= 0 && lines[after].ending.isEmpty()) {
        ending.clear();
        lines[after].ending = style;
    }
    lines.insert(lines.begin() + (after + 1), RawLine{text, ending});
}

// The temporary file reaches the disk before the rename, and the rename before the call
// returns, so that not even a power failure leaves a half-written file behind.
bool syncToDisk(int descriptor) {
#ifdef Q_OS_WIN
    return _commit(descriptor) == 0;
#else
    return ::fsync(descriptor) == 0;
#endif
}

void syncFolder(const QString& filePath) {
#ifndef Q_OS_WIN
    const QByteArray folder = QFile::encodeName(QFileInfo(filePath).absolutePath());
    const int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
#else
    Q_UNUSED(filePath);
#endif
}

bool saveWholeFile(const QString& path, const QByteArray& content) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (file.write(content) != content.size() || !file.flush() || !syncToDisk(file.handle())) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        return false;
    }
    syncFolder(path);
    return true;
}

} // namespace

void CIniFile::SpecifyIni(const QString& FilePathName) {
    qsizetype begin = 0;
    qsizetype end = FilePathName.size();
    while (begin < end && FilePathName[begin] == QLatin1Char(' ')) {
        ++begin;
    }
    while (end > begin && FilePathName[end - 1] == QLatin1Char(' ')) {
        --end;
    }
    IniPath = FilePathName.mid(begin, end - begin);
}

qint32 CIniFile::ReadInt(const QString& Section, const QString& key) {
    const qint32 first = readProfileInt(Section, key, 0);
    if (first != 0) {
        return first;
    }
    const qint32 second = readProfileInt(Section, key, 1);
    if (second != 1) {
        return second;
    }
    ErrorMsg = CannotRead;
    return 0;
}

QString CIniFile::ReadString(const QString& Section, const QString& key, int Size) {
    if (NoIniFile()) {
        return QString();
    }
    const std::optional<QByteArray> value = storedValue(IniPath, Section, key);
    if (!value || Size <= 1) {
        return QString();
    }
    return CodePage936::decode(cutToBytes(*value, Size - 1));
}

bool CIniFile::WriteString(const QString& Section, const QString& key, const QString& Value) {
    if (NoIniFile()) {
        return false;
    }
    if (!storeValue(Section, key, Value)) {
        ErrorMsg = WriteFailed;
        return false;
    }
    return true;
}

bool CIniFile::NoIniFile() {
    if (!IniPath.isEmpty()) {
        ErrorMsg.clear();
        return false;
    }
    ErrorMsg = NoFileGiven;
    return true;
}

// An empty value counts as no number, as with the platform's integer read, so the default
// comes back.
qint32 CIniFile::readProfileInt(const QString& section, const QString& key,
                                qint32 defaultValue) const {
    const std::optional<QByteArray> value = storedValue(IniPath, section, key);
    if (!value || value->isEmpty()) {
        return defaultValue;
    }
    return leadingNumber(*value);
}

bool CIniFile::storeValue(const QString& section, const QString& key, const QString& value) const {
    const QString wantedSection = trimmedName(section);
    const QString wantedKey = trimmedName(key);
    if (!canBeStored(wantedSection, wantedKey, value)) {
        return false;
    }
    QByteArray sectionBytes;
    QByteArray keyBytes;
    QByteArray valueBytes;
    try {
        sectionBytes = CodePage936::encode(wantedSection);
        keyBytes = CodePage936::encode(wantedKey);
        valueBytes = CodePage936::encode(value);
    } catch (const AppError&) {
        return false;
    }
    const std::optional<QByteArray> file = readWholeFile(IniPath);
    if (!file) {
        return false;
    }
    RawLines lines = splitLines(*file);
    const QByteArray style = lineEndingStyle(lines);
    const KeyLocation location = locate(lines, wantedSection, wantedKey);
    if (location.keyLine >= 0) {
        replaceValue(lines[location.keyLine], valueBytes);
    } else if (location.sectionLine >= 0) {
        insertAfter(lines, location.lastEntryLine, keyBytes + '=' + valueBytes, style);
    } else {
        const int last = static_cast<int>(lines.size()) - 1;
        insertAfter(lines, last, '[' + sectionBytes + ']', style);
        insertAfter(lines, last + 1, keyBytes + '=' + valueBytes, style);
    }
    return saveWholeFile(IniPath, joinLines(lines));
}
