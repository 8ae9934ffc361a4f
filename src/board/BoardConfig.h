#pragma once

#include "central/CentralSettings.h"

#include <QString>
#include <QTime>
#include <QVector>

// The quality board's settings, from its config file (an INI file in UTF-8, by default
// /etc/tester-board/tester-board.conf): where it listens, the central database it reads with a
// read-only role, and the optional TLS and login for a factory LAN.
struct BoardConfig {
    // Only this machine by default: the board is opened to the LAN on purpose, not by accident.
    QString listenAddress = QStringLiteral("127.0.0.1");
    // 0: any free port (tests), told on standard output.
    int listenPort = 8080;
    // Both set: HTTPS with this certificate and key (PEM files).
    QString certificateFile;
    QString keyFile;
    // Set: every request needs this user and a password matching the verifier (the line
    // `tester-board --hash-password` prints, as PasswordVerifier::toText makes it).
    QString loginUser;
    QString loginVerifier;
    // The central database; the role should be a member of central_reader (SELECT only). The
    // server must prove who it is: sslmode verify-full unless the file says otherwise.
    CentralSettings database;
    // A station whose last heartbeat is older than this shows grey.
    int silentAfterSeconds = 60;
    // How often the heartbeats are read and pushed to the pages.
    int statusEveryMs = 2000;
    // How often the stations' seal chains are checked for the tiles (each chain from where it
    // was last checked), and how often each again from its start.
    int sealEveryMs = 10000;
    int sealWholeEverySeconds = 600;
    // Live pages served at once; a page beyond it is refused and tries again later.
    int maxPages = 100;
    // The times of day at which a shift begins, ascending; the shift runs to the next one.
    QVector<QTime> shiftStarts = {QTime(8, 0), QTime(20, 0)};

    // Raises AppError when the file cannot be read or holds a value that makes no sense.
    static BoardConfig load(const QString& path);
};
