#include "platform/PasswordVerifier.h"

#include "common/AppError.h"
#include "platform/SqliteStatement.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace {
constexpr auto Algorithm = "pbkdf2-hmac-sha256";
constexpr int SaltBytes = 16;
constexpr int DigestBytes = 32;
// Every open pays for the derivation once; this count keeps it to a few milliseconds here
// while making each guess against a copied file cost the same. Stored per file; a file's count
// is trusted up to this one.
constexpr int Iterations = 4096;

QByteArray freshSalt() {
    QByteArray salt(SaltBytes, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()),
                                          SaltBytes / int(sizeof(quint32)));
    return salt;
}

bool equalInConstantTime(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}
} // namespace

void PasswordVerifier::store(sqlite3* db, const QString& password) {
    const QByteArray salt = freshSalt();
    SqliteStatement(db,
                    QStringLiteral("CREATE TABLE %1 (algorithm TEXT NOT NULL, iterations INTEGER "
                                   "NOT NULL, salt BLOB NOT NULL, digest BLOB NOT NULL)")
                        .arg(QLatin1String(TableName)),
                    ErrorNumber::DatabaseWrite)
        .step();
    SqliteStatement insert(
        db, QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?)").arg(QLatin1String(TableName)),
        ErrorNumber::DatabaseWrite);
    insert.bindAll(
        {QString::fromLatin1(Algorithm), Iterations, salt, digest(password, salt, Iterations)});
    insert.step();
}

bool PasswordVerifier::matches(sqlite3* db, const QString& password) {
    SqliteStatement read(
        db,
        QStringLiteral("SELECT algorithm, iterations, salt, digest FROM %1 WHERE rowid = 1")
            .arg(QLatin1String(TableName)),
        ErrorNumber::NotADatabase);
    if (!read.step() || read.column(0).toString() != QLatin1String(Algorithm)) {
        return false;
    }
    // A file sets its own count; one above ours would let a crafted file make each open as
    // slow as it likes, so the program's own count is the most it derives.
    const qint64 iterations = read.columnInt64(1);
    if (iterations < 1 || iterations > Iterations) {
        return false;
    }
    return equalInConstantTime(digest(password, read.columnBlob(2), int(iterations)),
                               read.columnBlob(3));
}

QString PasswordVerifier::toText(const QString& password) {
    const QByteArray salt = freshSalt();
    return QStringList{QString::fromLatin1(Algorithm), QString::number(Iterations),
                       QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(digest(password, salt, Iterations).toBase64())}
        .join(QLatin1Char('$'));
}

bool PasswordVerifier::matchesText(const QString& text, const QString& password) {
    const QStringList parts = text.trimmed().split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String(Algorithm)) {
        return false;
    }
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1 || iterations > Iterations) {
        return false;
    }
    return equalInConstantTime(
        digest(password, QByteArray::fromBase64(parts[2].toLatin1()), iterations),
        QByteArray::fromBase64(parts[3].toLatin1()));
}

QByteArray PasswordVerifier::digest(const QString& password, const QByteArray& salt,
                                    int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, DigestBytes);
}
