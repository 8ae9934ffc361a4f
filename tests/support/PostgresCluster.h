#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

// A real PostgreSQL 15 server in a fresh temporary folder, on 127.0.0.1 at a free port, with
// password log-in over TCP. The server refuses to run as root, so under root its binaries run as
// the unprivileged account "nobody", which owns the folder. Stopped and removed when the object
// goes.
class PostgresCluster {
public:
    PostgresCluster();
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    bool isRunning() const { return running_; }
    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return port_; }
    QString superuser() const { return QStringLiteral("postgres"); }
    QString superuserPassword() const { return password_; }

    // Ends the server at once, as a crash or a cut cable would; start() brings it back with its
    // data. True when the server did what was asked.
    bool stop();
    bool start();

    // Runs SQL through psql as the superuser; the rows unaligned, one a line, fields split by
    // "|". Empty and a failed test step when psql fails.
    QString psql(const QString& sql, const QString& database = QStringLiteral("postgres")) const;
    // Runs a script file through psql as the superuser.
    bool psqlFile(const QString& script, const QString& database) const;

private:
    bool runPsql(const QString& database, const QStringList& arguments, QString* output) const;
    bool runAsServerAccount(const QString& program, const QStringList& arguments) const;
    QString dataFolder() const;

    QTemporaryDir dir_;
    QString password_;
    quint16 port_ = 0;
    bool running_ = false;
};
