#pragma once

#include <QByteArray>
#include <QString>

struct sqlite3;

// The database password's verifier kept inside each database file: a random salt and a
// PBKDF2-HMAC-SHA256 digest of the password, so the file never holds the password itself.
class PasswordVerifier {
public:
    static constexpr const char* TableName = "password_verifier";

    // Adds the verifier table with a fresh salt; runs inside the caller's transaction.
    static void store(sqlite3* db, const QString& password);
    // True when the file holds a verifier and the password matches it.
    static bool matches(sqlite3* db, const QString& password);

    // The same verifier as one line of text, for a program's config file (the quality board's
    // login): "pbkdf2-hmac-sha256$ITERATIONS$SALT$DIGEST", salt and digest in base64.
    static QString toText(const QString& password);
    // True when `text` is such a line and the password matches it.
    static bool matchesText(const QString& text, const QString& password);

private:
    static QByteArray digest(const QString& password, const QByteArray& salt, int iterations);
};
