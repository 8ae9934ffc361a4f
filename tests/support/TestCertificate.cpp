/*
 * Makes a throwaway self-signed certificate by running openssl req once, in the constructor. The
 * key and the certificate are written into the object's own temporary folder. certificate and
 * privateKey only name those two files, so the files can be used while the object lives and go
 * with its folder.
 */
#include "support/TestCertificate.h"

#include <QProcess>

TestCertificate::TestCertificate(const QString& subjectAltName) {
    QProcess openssl;
    // openssl's error output goes straight to the test's stderr, where the reason for a failure
    // can be read.
    openssl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // -nodes leaves the P-256 key unencrypted, so a server can load it without a passphrase. The
    // certificate is valid for two days from now.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=tester test server"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=") + subjectAltName, QStringLiteral("-keyout"),
                   privateKey(), QStringLiteral("-out"), certificate()});
    // isValid is true only when openssl finished within 30 s, exited normally and returned code 0.
    valid_ = openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit &&
             openssl.exitCode() == 0;
}

QString TestCertificate::certificate() const {
    return dir_.filePath(QStringLiteral("certificate.pem"));
}

QString TestCertificate::privateKey() const {
    return dir_.filePath(QStringLiteral("key.pem"));
}
