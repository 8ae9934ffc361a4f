#pragma once

#include "transfer/FtpClient.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <optional>

// An FTP client that sends nothing: it keeps every request, with the file's content as it was at
// the call, and ends a request only when the test says how. Requests may come from any thread.
class FakeFtpClient final : public FtpClient {
    Q_OBJECT
public:
    struct Call {
        quint64 request = 0;
        bool isUpload = false;
        bool isSettle = false;
        FtpServer server;
        QByteArray content;
        QString remoteName;
        QString temporaryName;
        bool renameAllowed = false;

        // The product numbers of the records an upload carried, read from its text.
        QStringList productNos() const;
    };

    quint64 testConnection(const FtpServer& server) override;
    quint64 upload(const FtpServer& server, const QString& localPath, const QString& remoteName,
                   const UploadGate& gate = {}) override;
    quint64 settle(const FtpServer& server, const QString& temporaryName, const QString& remoteName,
                   bool renameAllowed) override;

    QList<Call> calls() const;
    // Requests made and not yet ended, oldest first.
    QList<Call> open() const;
    // Ends the oldest open request with the server's last reply code; on the client's thread, as
    // a real end arrives.
    bool finishOldest(FtpOutcome outcome, int replyCode = 0);
    // From now on every request ends as it is made, its end posted from the caller's thread
    // before the request even returns, as a refused connection can.
    void endAtOnce(FtpOutcome outcome);

private:
    quint64 record(Call call);

    mutable QMutex mutex_;
    QList<Call> calls_;
    QList<quint64> open_;
    quint64 last_ = 0;
    std::optional<FtpOutcome> atOnce_;
};
