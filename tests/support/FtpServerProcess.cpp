/*
 * Runs a pyftpdlib server as a child Python process and learns its port from its log. Both
 * constructors make a root folder in the temporary directory. They then start either the module's
 * command line or the embedded script, which covers a custom permission set and FTPS. start sends
 * stderr to server.log, and waitForPort reads the chosen port from it. stop kills the process, and
 * restart starts it again asking for the port it had.
 */
#include "support/FtpServerProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

namespace {
// Debian's interpreter: the one that sees the python3-pyftpdlib package.
const QString kPython = QStringLiteral("/usr/bin/python3");

// The servers the command line cannot make: other permissions, or explicit FTPS only.
// pyftpdlib 1.5.7 drops a data connection on which the client starts TLS before the transfer
// command arrives, as curl does; the data handler here stays readable while it accepts TLS.
const char kScriptedServer[] = R"(
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_FTPHandler, TLS_DTPHandler
from pyftpdlib.servers import FTPServer
folder, user, password, permissions, port = sys.argv[1:6]
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, folder, perm=permissions)
handler = FTPHandler
if len(sys.argv) > 6:
    class DataHandler(TLS_DTPHandler):
        def readable(self):
            return self._ssl_accepting or super().readable()
    handler = TLS_FTPHandler
    handler.certfile, handler.keyfile = sys.argv[6:8]
    handler.dtp_handler = DataHandler
    handler.tls_control_required = True
    handler.tls_data_required = True
handler.authorizer = authorizer
FTPServer(("127.0.0.1", int(port)), handler).serve_forever()
)";
} // namespace

FtpServerProcess::FtpServerProcess(Access access)
    : password_(QString::number(QRandomGenerator::global()->generate64(), 36)) {
    QDir(dir_.path()).mkdir(QStringLiteral("root"));
    serve(access, 0);
}

FtpServerProcess::FtpServerProcess(const QString& certificate, const QString& privateKey)
    : password_(QString::number(QRandomGenerator::global()->generate64(), 36)) {
    QDir(dir_.path()).mkdir(QStringLiteral("root"));
    // The FTPS server grants the full pyftpdlib permission set; only the script can set up TLS.
    startScript(QStringLiteral("elradfmwMT"), 0, {certificate, privateKey});
}

FtpServerProcess::~FtpServerProcess() {
    stop();
}

bool FtpServerProcess::restart(Access access) {
    // Kept before stop so the new server can ask for it. port_ equals it only when the new server
    // came up on that port.
    const quint16 port = port_;
    stop();
    serve(access, port);
    return port_ == port;
}

// Port 0 lets the server choose one.
void FtpServerProcess::serve(Access access, quint16 port) {
    if (access == Access::WriteWithoutRename) {
        // pyftpdlib permissions without f, the rename right. Without -w, the command line serves
        // read-only.
        startScript(QStringLiteral("elrwd"), port, {});
        return;
    }
    QStringList arguments = {QStringLiteral("-m"), QStringLiteral("pyftpdlib"),
                             QStringLiteral("-i"), QStringLiteral("127.0.0.1"),
                             QStringLiteral("-p"), QString::number(port),
                             QStringLiteral("-d"), folder(),
                             QStringLiteral("-u"), userName(),
                             QStringLiteral("-P"), password_};
    if (access == Access::Write) {
        arguments.append(QStringLiteral("-w"));
    }
    start(arguments);
}

void FtpServerProcess::startScript(const QString& permissions, quint16 port,
                                   const QStringList& tls) {
    // With -c, Python's sys.argv[0] is -c. Folder, user, password, permissions and port therefore
    // land in argv 1 to 5, and the certificate and key in 6 and 7.
    start(QStringList{QStringLiteral("-c"), QString::fromUtf8(kScriptedServer), folder(),
                      userName(), password_, permissions, QString::number(port)} +
          tls);
}

void FtpServerProcess::start(const QStringList& arguments) {
    process_.setProgram(kPython);
    process_.setArguments(arguments);
    // The server logs every command; a file never fills up the way an unread pipe would.
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(dir_.filePath(QStringLiteral("server.log")));
    process_.start();
    // A process that never started gets port 0, as does one whose port never showed in the log.
    port_ = process_.waitForStarted() ? waitForPort() : 0;
}

// The server prints the port it chose when it starts listening.
quint16 FtpServerProcess::waitForPort() {
    static const QRegularExpression started(
        QStringLiteral(R"(starting FTP(?:\+SSL)? server on 127\.0\.0\.1:(\d+))"));
    const QDeadlineTimer deadline(15000);
    // Rereads the whole log every 20 ms for up to 15 s, and stops early when the server exits.
    while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
        QFile log(dir_.filePath(QStringLiteral("server.log")));
        if (log.open(QIODevice::ReadOnly)) {
            const QRegularExpressionMatch match = started.match(QString::fromUtf8(log.readAll()));
            if (match.hasMatch()) {
                return static_cast<quint16>(match.captured(1).toUInt());
            }
        }
        QThread::msleep(20);
    }
    return 0;
}

QString FtpServerProcess::folder() const {
    return dir_.filePath(QStringLiteral("root"));
}

QStringList FtpServerProcess::fileNames() const {
    // Hidden files are included and directories left out, sorted by name.
    return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QByteArray FtpServerProcess::fileContent(const QString& name) const {
    QFile file(QDir(folder()).filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void FtpServerProcess::stop() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}
