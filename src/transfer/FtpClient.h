#pragma once

#include "transfer/FtpResult.h"
#include "transfer/FtpServer.h"
#include "transfer/UploadGate.h"

#include <QObject>
#include <QString>

// An FTP client that works in the background: a request starts and returns at once with its
// number, requests run one at a time in the order they were made, and each one's end arrives
// later as one `finished` signal on the thread the client lives on. Starting requests is safe
// from any thread.
class FtpClient : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~FtpClient() override;

    // Connects and logs in, nothing more.
    virtual quint64 testConnection(const FtpServer& server) = 0;
    // Sends the local file's content as it is at this call into the log-in directory. Nothing on
    // the server is overwritten: the content arrives under a temporary name and is renamed to
    // `remoteName` when complete, or to the first of its "_2", "_3"... forms that is free; the
    // gate names the temporary file and may hold the rename back. Raises FileAccess at once when
    // the local file cannot be read.
    virtual quint64 upload(const FtpServer& server, const QString& localPath,
                           const QString& remoteName, const UploadGate& gate = {}) = 0;
    // Ends an upload that was under way when a run stopped: a file still under `temporaryName`
    // is renamed as the upload would have done when `renameAllowed`, else taken away. Completes
    // with `landed` telling whether the file is on the server under its real name.
    virtual quint64 settle(const FtpServer& server, const QString& temporaryName,
                           const QString& remoteName, bool renameAllowed) = 0;

signals:
    void finished(const FtpResult& result);
};
