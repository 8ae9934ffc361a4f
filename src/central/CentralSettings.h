#pragma once

#include <QString>

// The central database a station sends its records to, as config.ini section "central" keeps it.
struct CentralSettings {
    bool enabled = false;
    QString host;
    QString port = QStringLiteral("5432");
    QString database;
    QString user;
    QString password;
    // The name this station's records carry on the server.
    QString station;
    // libpq's sslmode: disable, require, verify-ca or verify-full. By default the server must
    // prove who it is before the password goes to it.
    QString sslmode = QStringLiteral("verify-full");
    // The certificate authority that signed the server's certificate (libpq's sslrootcert);
    // empty: libpq's own default file.
    QString caFile;
};
