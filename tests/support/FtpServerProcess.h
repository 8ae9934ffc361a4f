#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

// A real FTP server (pyftpdlib) on 127.0.0.1 at a port of its own choosing, serving a fresh
// folder to one user; stopped when the object goes. Plain FTP with or without write access, or
// explicit FTPS only, with the given certificate.
class FtpServerProcess {
public:
    // WriteWithoutRename: files can be stored and deleted, but not renamed.
    enum class Access { Write, ReadOnly, WriteWithoutRename };

    explicit FtpServerProcess(Access access = Access::Write);
    // Refuses everything until the session is encrypted, control and data connections alike.
    FtpServerProcess(const QString& certificate, const QString& privateKey);
    ~FtpServerProcess();
    FtpServerProcess(const FtpServerProcess&) = delete;
    FtpServerProcess& operator=(const FtpServerProcess&) = delete;

    // 0 when the server did not come up.
    quint16 port() const { return port_; }
    QString userName() const { return QStringLiteral("station"); }
    QString password() const { return password_; }

    // The user's log-in directory, as the server's own disk shows it.
    QString folder() const;
    QStringList fileNames() const;
    QByteArray fileContent(const QString& name) const;

    // Ends the server at once, as a crash or a power cut of the server machine would.
    void stop();
    // The server machine back on the same port, serving the same folder, with `access`; false
    // when it did not come up. Plain FTP only.
    bool restart(Access access);

private:
    void serve(Access access, quint16 port);
    void start(const QStringList& arguments);
    void startScript(const QString& permissions, quint16 port, const QStringList& tls);
    quint16 waitForPort();

    QTemporaryDir dir_;
    QString password_;
    QProcess process_;
    quint16 port_ = 0;
};
