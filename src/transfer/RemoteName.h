#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

struct TestRecord;

// Names of the uploaded files on the server: the name a batch is meant to have, the free form
// of it, and the temporary name it travels under.
class RemoteName {
public:
    // Company code + test date "yyyymmdd" + product number + ".dat", from the first record
    // sent. Characters that cannot stand in a file name on the server's side (path separators,
    // control characters, the characters Windows refuses) become "_", so the operator's texts
    // never choose another folder or send an FTP command. At most kMaxBytes of UTF-8, which
    // leaves room for the temporary and the "_2" forms within any server's limit: the company
    // code and date are cut first, so that the product number stays.
    static constexpr int kMaxBytes = 200;
    static QString forRecord(const TestRecord& first);
    static QString of(const QString& corporationNo, const QString& testDate,
                      const QString& productNo);

    // The name itself when `taken` lacks it, else the first of name_2.dat, name_3.dat... that
    // `taken` lacks. Names compare without regard to case, as a Windows server would.
    static QString firstFree(const QString& name, const QStringList& taken);

    // The name a file travels under until it is complete; it does not end in ".dat", so a
    // receiver that picks up "*.dat" never takes a half-sent file.
    static QString temporary(const QString& remoteName, quint32 random);

private:
    static QString safe(const QString& text);
    // The longest start of `text` of at most `bytes` bytes of UTF-8, whole characters only.
    static QString leftBytes(const QString& text, qsizetype bytes);
    static QString numbered(const QString& name, int number);
};
