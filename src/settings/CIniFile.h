#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Reads and writes one INI file (config.ini) in code page 936, the way the private-profile
// functions of the platform the files come from do; each user makes its own object for one use.
//
// Section and key names match without regard to case. Lines are handled as raw bytes, so every
// line that a write does not replace stays byte for byte as it was, including its line ending.
// A write goes to a temporary file beside the target and is renamed over it: a crash leaves
// either the old or the new file whole.
class CIniFile {
public:
    // Text of the last failure, or empty.
    QString ErrorMsg;

    // Points the object at a file; leading and trailing blanks of the path are dropped.
    void SpecifyIni(const QString& FilePathName);

    // The decimal number at the start of the value. An absent key, or one with an empty value,
    // gives 0 and sets ErrorMsg to "不能读取"; a value that does not start with a digit gives 0
    // without a message. Success leaves ErrorMsg as it was.
    qint32 ReadInt(const QString& Section, const QString& key);

    // The value, at most Size - 1 bytes of it in code page 936, never ending in half a
    // double-byte character. An absent key gives the empty text without a message.
    QString ReadString(const QString& Section, const QString& key, int Size);

    // Stores key=value, creating the file, the section or the key as needed and replacing an
    // existing value in place. On failure sets ErrorMsg to "写入失败" and returns false.
    bool WriteString(const QString& Section, const QString& key, const QString& Value);

private:
    QString IniPath;

    bool NoIniFile();
    qint32 readProfileInt(const QString& section, const QString& key, qint32 defaultValue) const;
    bool storeValue(const QString& section, const QString& key, const QString& value) const;
};
