#pragma once

#include "transfer/FtpClient.h"
#include "transfer/FtpTimeouts.h"

#include <QByteArray>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// The FTP client over libcurl: one worker thread takes the requests in order, one at a time,
// and posts each end back to the thread the client lives on. Destroying the client stops the
// request in flight at its next progress check and drops those still waiting; none of them
// reports, so the caller's queued rows simply stay queued.
class CurlFtpClient final : public FtpClient {
    Q_OBJECT
public:
    explicit CurlFtpClient(const FtpTimeouts& timeouts = {}, QObject* parent = nullptr);
    ~CurlFtpClient() override;

    quint64 testConnection(const FtpServer& server) override;
    quint64 upload(const FtpServer& server, const QString& localPath, const QString& remoteName,
                   const UploadGate& gate = {}) override;
    quint64 settle(const FtpServer& server, const QString& temporaryName, const QString& remoteName,
                   bool renameAllowed) override;

private:
    enum class Kind { ConnectionTest, Upload, Settle };
    struct Request {
        quint64 id = 0;
        Kind kind = Kind::ConnectionTest;
        FtpServer server;
        QByteArray content;
        QString remoteName;
        UploadGate gate;
        bool renameAllowed = false;
    };

    quint64 enqueue(Request request);
    void run();
    FtpResult serve(const Request& request) const;
    void report(const FtpResult& result);

    const FtpTimeouts timeouts_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Request> waiting_;
    quint64 lastId_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread worker_;
};
