#pragma once

#include <QString>
#include <QTemporaryDir>

// A self-signed server certificate and its key, made with the openssl command line for the
// given subject alternative name ("IP:127.0.0.1", "DNS:elsewhere.example").
class TestCertificate {
public:
    explicit TestCertificate(const QString& subjectAltName = QStringLiteral("IP:127.0.0.1"));

    bool isValid() const { return valid_; }
    QString certificate() const;
    QString privateKey() const;

private:
    QTemporaryDir dir_;
    bool valid_ = false;
};
