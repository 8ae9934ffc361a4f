/*
 * Builds the names files get on the server. The parts of a name are made safe, then cut to a byte
 * budget, and ".dat" is appended. firstFree uses numbered to derive variants until one is free,
 * and temporary derives the in-transit name.
 */
#include "transfer/RemoteName.h"

#include "records/TestRecord.h"

#include <QSet>

namespace {
const QString kExtension = QStringLiteral(".dat");

bool unsafeInName(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("/\\:*?\"<>|").contains(c);
}
} // namespace

QString RemoteName::forRecord(const TestRecord& first) {
    return of(first.corporationNo, first.testDate, first.productNo);
}

QString RemoteName::of(const QString& corporationNo, const QString& testDate,
                       const QString& productNo) {
    // room is 200 - 4 = 196 bytes. The product number is cut first and the prefix gets what is
    // left; a 190-byte product number leaves 6 bytes for the company code and date.
    const qsizetype room = kMaxBytes - kExtension.size();
    const QString product = leftBytes(safe(productNo), room);
    const QString prefix =
        leftBytes(safe(corporationNo + testDate), room - product.toUtf8().size());
    return prefix + product + kExtension;
}

QString RemoteName::leftBytes(const QString& text, qsizetype bytes) {
    qsizetype used = 0;
    qsizetype end = 0;
    // Counts UTF-8 bytes from each code point's value, while end counts UTF-16 units (2 for a
    // surrogate pair). text.left(end) therefore never splits a character; with 4 bytes, "ab中"
    // gives "ab", since 中 needs 3.
    for (const uint codePoint : text.toUcs4()) {
        const qsizetype size = codePoint < 0x80      ? 1
                               : codePoint < 0x800   ? 2
                               : codePoint < 0x10000 ? 3
                                                     : 4;
        if (used + size > bytes) {
            break;
        }
        used += size;
        end += QChar::requiresSurrogates(codePoint) ? 2 : 1;
    }
    return text.left(end);
}

QString RemoteName::safe(const QString& text) {
    QString name = text;
    for (QChar& c : name) {
        if (unsafeInName(c)) {
            c = QLatin1Char('_');
        }
    }
    return name;
}

QString RemoteName::firstFree(const QString& name, const QStringList& taken) {
    QSet<QString> folded;
    for (const QString& existing : taken) {
        folded.insert(existing.toCaseFolded());
    }
    QString candidate = name;
    // Numbering starts at 2 and names compare case-folded, so "A.dat" in taken also rules out
    // "a.dat".
    for (int number = 2; folded.contains(candidate.toCaseFolded()); ++number) {
        candidate = numbered(name, number);
    }
    return candidate;
}

QString RemoteName::numbered(const QString& name, int number) {
    const QString suffix = QLatin1Char('_') + QString::number(number);
    // The suffix goes before the extension and keeps its case: "x.DAT" with 3 gives "x_3.DAT". A
    // name without ".dat" gets the suffix at its end.
    if (name.endsWith(kExtension, Qt::CaseInsensitive)) {
        return name.left(name.size() - kExtension.size()) + suffix + name.right(kExtension.size());
    }
    return name + suffix;
}

QString RemoteName::temporary(const QString& remoteName, quint32 random) {
    // The random value is written in hex, padded to 8 digits: 0xAB gives "name.dat.000000ab.part".
    return remoteName + QLatin1Char('.') + QString::number(random, 16).rightJustified(8, '0') +
           QStringLiteral(".part");
}
