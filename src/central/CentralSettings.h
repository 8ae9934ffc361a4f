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
    // libpq's sslmode: disable, allow, prefer, require, verify-ca or verify-full.
    QString sslmode = QStringLiteral("prefer");
};
