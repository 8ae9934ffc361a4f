#pragma once

#include <QString>
#include <QtGlobal>

// Where and how to reach the FTP server: the address, the control port, the log-in, and
// whether the session must be encrypted (explicit FTPS, the server's certificate verified
// against the system's authorities or against the given CA file).
struct FtpServer {
    QString address;
    quint16 port = 21;
    QString userName;
    QString password;
    bool secure = false;
    QString caFile;

    // The host as a URL names it: the address as the operator types it, possibly written as an
    // "ftp://" address with a trailing "/", and an IPv6 number in brackets.
    QString host() const { return hostOf(address); }
    static QString hostOf(const QString& address);
};
