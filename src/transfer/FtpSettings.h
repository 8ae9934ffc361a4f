#pragma once

#include <QString>

// The FTP settings as the settings window edits them: the SoftSet fields, with the password in
// the clear, and the encryption choice kept in config.ini.
struct FtpSettings {
    bool FTPen = false;
    bool AutoSend = false;
    QString FTPaddress;
    QString FTPport;
    QString FTPuserID;
    QString FTPpassword;
    QString FTPpath;
    // Explicit FTPS, the server's certificate verified; off by default.
    bool secure = false;
    // A factory's own certificate authority; empty: the system's authorities.
    QString caFile;
};
