#pragma once

#include "transfer/FtpServer.h"

#include <QList>
#include <QString>

class Database;

// The uploads under way, table `uploading` of sendtmp.mdb. Each names the temporary file it
// travels under, the name it is meant to get, the queued rows it carries, and whether its rename
// may already have happened. Whatever stop comes, what is left here is settled against the
// server: a file still under its temporary name was never renamed, and one gone after its rename
// was allowed has landed; so a batch is neither sent twice nor dropped. Only the server the upload
// went to can tell: an entry of another server is let go unasked, its rows sent again.
class UploadJournal {
public:
    struct Entry {
        QString temporaryName;
        QString remoteName;
        QList<qint64> rowIds;
        bool renameAllowed = false;
        // serverOf() the server the upload went to.
        QString server;
    };

    // The log-in, the host and the port of a server, as entries name it: the host as a URL
    // names it, without regard to case, so that "ftp://10.0.0.5/" and "10.0.0.5" are one server.
    static QString serverOf(const FtpServer& server);
    // Whether an entry's `server` names `server`, also when an older program noted the address
    // as it was typed.
    static bool isServer(const QString& noted, const FtpServer& server);

    // On a connection owned by the caller.
    explicit UploadJournal(Database& database) : database_(database) {}

    // Written through before the upload starts. Raises AppError.
    void note(const Entry& entry);
    // True once the entry says so on disk; false when there is no such entry. Raises AppError.
    bool allowRename(const QString& temporaryName);
    // Inside the caller's transaction, or alone. Raises AppError.
    void forget(const QString& temporaryName);
    // Oldest first.
    QList<Entry> entries();

    // allowRename on a connection of its own, for the FTP client's thread; false on any failure,
    // which keeps the file from being renamed.
    static bool allowRenameIn(const QString& path, const QString& password,
                              const QString& temporaryName) noexcept;

private:
    bool hasTable();
    void createTable();
    static QString joined(const QList<qint64>& rowIds);
    static QList<qint64> split(const QString& rowIds);

    Database& database_;
};
