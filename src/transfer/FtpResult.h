#pragma once

#include <QString>
#include <QtGlobal>

// How an FTP request ended.
enum class FtpOutcome {
    Completed,
    // No connection to the server could be made at all (nothing answered at the address).
    NoConnection,
    // Connected, but the request did not complete: refused log-in, refused file, a server that
    // stopped answering, a broken transfer, a certificate that does not verify.
    Failed,
};

// The end of one request of an FtpClient, reported once on the client's thread.
struct FtpResult {
    // The number of "no connection to the remote host", which the operator's messages key on.
    static constexpr int kNoConnectionError = 35754;

    // The server refused the file itself (550 not taken, 553 name not allowed), not the session.
    static bool refusesFile(int replyCode) { return replyCode == 550 || replyCode == 553; }

    quint64 request = 0;
    FtpOutcome outcome = FtpOutcome::Failed;
    // The server's last reply code (530 refused log-in, 550 refused file...), 0 when none came.
    int replyCode = 0;
    // A short description of a failure for the operator; never holds the password.
    QString description;
    // Of a completed upload: the name the file got on the server.
    QString remoteName;
    // Of a completed settling: the file is on the server under its real name.
    bool landed = false;
    // Of a failed upload: the rename had been asked for, so the server may have the file under
    // its real name; only settling tells.
    bool inDoubt = false;
};
