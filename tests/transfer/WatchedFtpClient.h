#pragma once

#include "transfer/CurlFtpClient.h"
#include "transfer/FtpClient.h"

#include <QMutex>
#include <QSet>
#include <atomic>

// The real FTP client with the requests it has open counted, so that a test knows when every
// request it caused has ended; each end is passed on unchanged.
class WatchedFtpClient final : public FtpClient {
    Q_OBJECT
public:
    explicit WatchedFtpClient(const FtpTimeouts& timeouts);

    quint64 testConnection(const FtpServer& server) override;
    quint64 upload(const FtpServer& server, const QString& localPath, const QString& remoteName,
                   const UploadGate& gate = {}) override;
    quint64 settle(const FtpServer& server, const QString& temporaryName, const QString& remoteName,
                   bool renameAllowed) override;

    // Requests made and not ended yet; from any thread.
    int open() const { return open_; }
    // The most uploads that were ever open at once.
    int mostUploadsAtOnce() const;

private:
    // Counts a request from before it starts, since it may end before the call returns.
    template <typename Start> quint64 counted(Start start);
    void ended(const FtpResult& result);

    CurlFtpClient client_;
    std::atomic<int> open_{0};
    mutable QMutex mutex_;
    QSet<quint64> uploads_;
    int uploading_ = 0;
    int mostUploads_ = 0;
};
