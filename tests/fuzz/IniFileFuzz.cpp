// Any bytes as config.ini, with names, a value and a read size from the input: reads never fail
// on the file's content, a stored value reads back as written, and a write changes no other
// entry.

#include "FuzzCheck.h"

#include "common/CodePage936.h"
#include "settings/CIniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>

namespace {

// A name or value as UTF-8 text; the seeds name entries that are in their files.
QString nameFrom(FuzzedDataProvider& input) {
    const std::string bytes = input.ConsumeRandomLengthString(24);
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

void writeFile(const QString& path, const std::string& bytes) {
    QFile file(path);
    fuzzCheck(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the scratch file opens");
    fuzzCheck(file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size()),
              "the scratch file is written");
}

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\v') || c == QLatin1Char('\f');
}

// The value as a read gives it back: blanks around it are not part of it.
QString withoutBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && isBlank(text[end - 1])) {
        --end;
    }
    return text.mid(begin, end - begin);
}

bool sameEntry(const QString& section, const QString& key, const QString& otherSection,
               const QString& otherKey) {
    return withoutBlanks(section).compare(withoutBlanks(otherSection), Qt::CaseInsensitive) == 0 &&
           withoutBlanks(key).compare(withoutBlanks(otherKey), Qt::CaseInsensitive) == 0;
}

void checkReadSize(const QString& text, int size) {
    if (CodePage936::canEncode(text)) {
        fuzzCheck(CodePage936::encode(text).size() <= std::max(size - 1, 0),
                  "a read keeps within its size");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("config.ini"));
    FuzzedDataProvider input(data, size);
    const QString section = nameFrom(input);
    const QString key = nameFrom(input);
    const QString value = nameFrom(input);
    const QString otherSection = nameFrom(input);
    const QString otherKey = nameFrom(input);
    const int readSize = input.ConsumeIntegralInRange(0, 300);
    writeFile(path, input.ConsumeRemainingBytesAsString());

    CIniFile ini;
    ini.SpecifyIni(path);
    fuzzCheck(ini.ReadInt(section, key) >= 0, "numbers are read without a sign");
    checkReadSize(ini.ReadString(section, key, readSize), readSize);
    const QString otherBefore = ini.ReadString(otherSection, otherKey, 1000);

    if (!ini.WriteString(section, key, value)) {
        return 0;
    }
    fuzzCheck(ini.ReadString(section, key, 1000) == withoutBlanks(value),
              "a stored value reads back");
    if (!sameEntry(section, key, otherSection, otherKey)) {
        fuzzCheck(ini.ReadString(otherSection, otherKey, 1000) == otherBefore,
                  "a write leaves other entries alone");
    }
    return 0;
}
