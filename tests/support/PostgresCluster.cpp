/*
 * Builds and drives a throwaway PostgreSQL server for tests. The constructor makes a random
 * superuser password, runs initdb on a data folder inside the temporary directory and starts the
 * server. start and stop wrap pg_ctl, while psql and psqlFile send SQL through the psql client
 * over TCP with that password. Every server binary goes through runAsServerAccount, which switches
 * to the unprivileged account when the test runs as root. A failing step is reported with
 * ADD_FAILURE instead of throwing, and the object is then left not running, so a test can check
 * isRunning.
 */
#include "support/PostgresCluster.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace {
// initdb and pg_ctl are called by full path from this folder, while psql is looked up through
// PATH.
const QString kBin = QStringLiteral("/usr/lib/postgresql/15/bin/");
const char kServerAccount[] = "nobody";
constexpr int kProcessMs = 120000;

// Listening on port 0 makes the kernel pick an unused loopback port. The probe closes when it
// leaves scope, which frees the port for the server to take. If listening fails, serverPort gives
// 0.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
} // namespace

// The password is a random 64-bit number written in base 36, so it has at most 13 characters, all
// digits and lower-case letters.
PostgresCluster::PostgresCluster()
    : password_(QString::number(QRandomGenerator::global()->generate64(), 36)), port_(freePort()) {
    // Under root the cluster folder is handed to the server account, so that initdb, running as
    // that account, can create the data folder inside it.
    if (::geteuid() == 0) {
        const passwd* account = ::getpwnam(kServerAccount);
        if (account == nullptr || ::chown(QFile::encodeName(dir_.path()).constData(),
                                          account->pw_uid, account->pw_gid) != 0) {
            ADD_FAILURE() << "cannot hand the cluster folder to " << kServerAccount;
            return;
        }
    }
    // initdb reads the superuser's password from this file. Other accounts get read access because
    // under root initdb runs as the server account, not as the account that wrote the file.
    const QString passwordFile = dir_.filePath(QStringLiteral("password"));
    QFile file(passwordFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(password_.toUtf8()) < 0) {
        ADD_FAILURE() << "cannot write the superuser's password file";
        return;
    }
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    if (!runAsServerAccount(kBin + QStringLiteral("initdb"),
                            {QStringLiteral("-D"), dataFolder(), QStringLiteral("-U"), superuser(),
                             QStringLiteral("--pwfile=") + passwordFile,
                             QStringLiteral("--auth=scram-sha-256"), QStringLiteral("-E"),
                             QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8")})) {
        ADD_FAILURE() << "initdb failed";
        return;
    }
    // The file is removed once initdb has read it; psql still gets the password from password_.
    QFile::remove(passwordFile);
    EXPECT_TRUE(start()) << "the PostgreSQL server did not start";
}

// The members are destroyed after this body, so the QTemporaryDir removes the folder and its data
// only after the server has been stopped.
PostgresCluster::~PostgresCluster() {
    if (running_) {
        stop();
    }
}

QString PostgresCluster::dataFolder() const {
    return dir_.filePath(QStringLiteral("data"));
}

// Output and errors are merged, so a failure report shows everything the program printed. Under
// root the command is prefixed with runuser so it runs as the server account. A program that has
// not finished within two minutes, crashes, or exits non-zero counts as failed.
bool PostgresCluster::runAsServerAccount(const QString& program,
                                         const QStringList& arguments) const {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (::geteuid() == 0) {
        process.start(QStringLiteral("runuser"),
                      QStringList{QStringLiteral("-u"), QLatin1String(kServerAccount),
                                  QStringLiteral("--"), program} +
                          arguments);
    } else {
        process.start(program, arguments);
    }
    const bool done = process.waitForFinished(kProcessMs) &&
                      process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!done) {
        ADD_FAILURE() << program.toStdString() << ": " << process.readAll().toStdString();
    }
    return done;
}

bool PostgresCluster::start() {
    const QString options =
        QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1").arg(port_).arg(dir_.path());
    running_ =
        runAsServerAccount(kBin + QStringLiteral("pg_ctl"),
                           {QStringLiteral("-D"), dataFolder(), QStringLiteral("-o"), options,
                            QStringLiteral("-l"), dir_.filePath(QStringLiteral("server.log")),
                            QStringLiteral("-w"), QStringLiteral("start")});
    return running_;
}

// Immediate mode ends the server without a clean shutdown, so the next start goes through crash
// recovery. If pg_ctl fails, running_ stays set, and the destructor tries to stop the server
// again.
bool PostgresCluster::stop() {
    const bool stopped = runAsServerAccount(kBin + QStringLiteral("pg_ctl"),
                                            {QStringLiteral("-D"), dataFolder(),
                                             QStringLiteral("-m"), QStringLiteral("immediate"),
                                             QStringLiteral("-w"), QStringLiteral("stop")});
    running_ = running_ && !stopped;
    return stopped;
}

// -A and -t give unaligned rows with no header and no row-count footer, and the text is trimmed.
// When psql fails, the result stays empty.
QString PostgresCluster::psql(const QString& sql, const QString& database) const {
    QString output;
    runPsql(database, {QStringLiteral("-A"), QStringLiteral("-t"), QStringLiteral("-c"), sql},
            &output);
    return output;
}

bool PostgresCluster::psqlFile(const QString& script, const QString& database) const {
    return runPsql(database, {QStringLiteral("-f"), script}, nullptr);
}

// PGPASSWORD keeps psql from prompting, -X skips any user startup file, and -q quiets its chatter.
// ON_ERROR_STOP makes the first SQL error end psql with a non-zero exit code, which counts as a
// failure here. Only standard error goes into the failure report.
bool PostgresCluster::runPsql(const QString& database, const QStringList& arguments,
                              QString* output) const {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGPASSWORD"), password_);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("psql"),
                  QStringList{QStringLiteral("-h"), host(), QStringLiteral("-p"),
                              QString::number(port_), QStringLiteral("-U"), superuser(),
                              QStringLiteral("-d"), database, QStringLiteral("-X"),
                              QStringLiteral("-q"), QStringLiteral("-v"),
                              QStringLiteral("ON_ERROR_STOP=1")} +
                      arguments);
    if (!process.waitForFinished(kProcessMs) || process.exitCode() != 0) {
        ADD_FAILURE() << "psql " << arguments.join(QLatin1Char(' ')).toStdString() << ": "
                      << process.readAllStandardError().toStdString();
        return false;
    }
    if (output != nullptr) {
        *output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }
    return true;
}
