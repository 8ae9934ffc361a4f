#pragma once

#include <QString>

// The first values of the settings that a fresh installation starts with; the one place that
// holds them.
class Defaults {
public:
    // The password that every database file of the program is made and opened with.
    static QString databasePassword() { return QStringLiteral("QK7315@TW"); }

    static QString ftpAddress() { return QStringLiteral("127.0.0.1"); }
    static QString ftpPort() { return QStringLiteral("21"); }
    static QString ftpUserId() { return QStringLiteral("tarnwell"); }
    static QString ftpPassword() { return QStringLiteral("plomvatresk"); }
    static QString ftpPath() { return QStringLiteral("/d:/dzjg/"); }
};
