#include "CentralServer.h"
#include "central/CentralConnectionTest.h"
#include "support/TestCertificate.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// The server's certificate and key where the server's account may read them, and the cluster
// switched to TLS with them.
class ServerTls {
public:
    bool enable(CentralServer& server, const TestCertificate& certificate) {
        const QString crt = dir_.filePath(QStringLiteral("server.crt"));
        const QString key = dir_.filePath(QStringLiteral("server.key"));
        if (!QFile::copy(certificate.certificate(), crt) ||
            !QFile::copy(certificate.privateKey(), key) || !handToServerAccount({crt, key})) {
            return false;
        }
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadOther | QFile::ExeOther);
        QFile::setPermissions(crt, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        QFile::setPermissions(key, QFile::ReadOwner | QFile::WriteOwner);
        server.cluster().psql(QStringLiteral("ALTER SYSTEM SET ssl_cert_file = '%1'").arg(crt));
        server.cluster().psql(QStringLiteral("ALTER SYSTEM SET ssl_key_file = '%1'").arg(key));
        server.cluster().psql(QStringLiteral("ALTER SYSTEM SET ssl = on"));
        server.cluster().psql(QStringLiteral("SELECT pg_reload_conf()"));
        // The server takes the new settings a moment after it was told to.
        const QDeadlineTimer deadline(30000);
        while (server.cluster().psql(QStringLiteral("SHOW ssl")) != QLatin1String("on")) {
            if (deadline.hasExpired()) {
                return false;
            }
            QThread::msleep(50);
        }
        return true;
    }

private:
    // The server runs as "nobody" under root, and refuses a key file of another owner.
    static bool handToServerAccount(const QStringList& files) {
        if (::geteuid() != 0) {
            return true;
        }
        const passwd* account = ::getpwnam("nobody");
        for (const QString& file : files) {
            if (account == nullptr || ::chown(QFile::encodeName(file).constData(), account->pw_uid,
                                              account->pw_gid) != 0) {
                return false;
            }
        }
        return true;
    }

    QTemporaryDir dir_;
};

enum class Authority { TheServers, Another, None };

struct TlsCase {
    const char* name;
    // The subject alternative name of the server's certificate, and whether it speaks TLS.
    const char* serverName;
    bool serverTls;
    const char* sslmode;
    Authority authority;
    // What the connection test tells; empty: the connection is refused.
    const char* told;
};

const TlsCase kCases[] = {
    {"VerifiedServer", "IP:127.0.0.1", true, "verify-full", Authority::TheServers,
     "连接成功（加密，已验证服务器）。"},
    {"EncryptedOnly", "IP:127.0.0.1", true, "require", Authority::None,
     "连接成功（加密，未验证服务器）。"},
    {"WrongAuthority", "IP:127.0.0.1", true, "verify-full", Authority::Another, ""},
    {"WrongHostName", "DNS:elsewhere.example", true, "verify-full", Authority::TheServers, ""},
    {"ServerWithoutTls", "IP:127.0.0.1", false, "verify-full", Authority::TheServers, ""},
};

class CentralTlsTest : public ::testing::TestWithParam<TlsCase> {};

// A server that cannot prove who it is never sees the password: a refused one would be told as a
// failed password authentication, which only comes after the password was sent.
TEST_P(CentralTlsTest, TheConnectionTestTellsWhatHoldsAndAnUnprovenServerIsRefusedFirst) {
    const TlsCase& c = GetParam();
    CentralServer server;
    const TestCertificate certificate(QString::fromLatin1(c.serverName));
    const TestCertificate another;
    ASSERT_TRUE(certificate.isValid() && another.isValid());
    ServerTls tls;
    if (c.serverTls) {
        ASSERT_TRUE(tls.enable(server, certificate));
    }
    CentralSettings settings = server.settings();
    settings.sslmode = QString::fromLatin1(c.sslmode);
    settings.caFile = c.authority == Authority::TheServers ? certificate.certificate()
                      : c.authority == Authority::Another  ? another.certificate()
                                                           : QString();
    const QString told = QString::fromUtf8(c.told);
    if (told.isEmpty()) {
        settings.password = QStringLiteral("not the password");
    }
    const CentralConnectionTest::Outcome outcome = CentralConnectionTest::run(settings);
    EXPECT_EQ(outcome.connected, !told.isEmpty()) << outcome.text.toStdString();
    if (!told.isEmpty()) {
        EXPECT_EQ(outcome.text, told);
    } else {
        EXPECT_FALSE(outcome.text.contains(QStringLiteral("password authentication")))
            << outcome.text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, CentralTlsTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
