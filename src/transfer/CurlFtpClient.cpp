/*
 * Queues FTP requests from the owning thread and serves them one at a time on a single worker
 * thread, each in a fresh CurlFtpSession. Each public call fills a Request and hands it to
 * enqueue, which numbers it under the mutex and wakes run. run serves the request and posts the
 * result back through report. The destructor sets stopping_, which ends the worker loop and also
 * aborts a session in progress.
 */
#include "transfer/CurlFtpClient.h"

#include "common/AppError.h"
#include "transfer/CurlFtpSession.h"

#include <QFile>
#include <curl/curl.h>

CurlFtpClient::CurlFtpClient(const FtpTimeouts& timeouts, QObject* parent)
    : FtpClient(parent), timeouts_(timeouts) {
    // curl_global_init runs before the worker starts, so no session exists before it, and the
    // destructor's cleanup comes only after join.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    worker_ = std::thread([this] { run(); });
}

CurlFtpClient::~CurlFtpClient() {
    {
        // stopping_ is set under the mutex so the worker cannot test the wait predicate and then
        // sleep past this notification.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
    curl_global_cleanup();
}

quint64 CurlFtpClient::testConnection(const FtpServer& server) {
    Request request;
    request.server = server;
    return enqueue(std::move(request));
}

quint64 CurlFtpClient::upload(const FtpServer& server, const QString& localPath,
                              const QString& remoteName, const UploadGate& gate) {
    // Read now: the file may be rebuilt for the next request before this one runs.
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) {
        throw AppError(
            ErrorNumber::FileAccess,
            QStringLiteral("不能读取要发送的文件 %1：%2").arg(localPath, file.errorString()));
    }
    Request request;
    request.kind = Kind::Upload;
    request.server = server;
    request.content = file.readAll();
    request.remoteName = remoteName;
    request.gate = gate;
    return enqueue(std::move(request));
}

quint64 CurlFtpClient::settle(const FtpServer& server, const QString& temporaryName,
                              const QString& remoteName, bool renameAllowed) {
    Request request;
    request.kind = Kind::Settle;
    request.server = server;
    request.remoteName = remoteName;
    request.gate.temporaryName = temporaryName;
    request.renameAllowed = renameAllowed;
    return enqueue(std::move(request));
}

quint64 CurlFtpClient::enqueue(Request request) {
    quint64 id = 0;
    {
        const std::lock_guard lock(mutex_);
        // Ids start at 1, so 0 never names a request.
        id = ++lastId_;
        request.id = id;
        waiting_.push_back(std::move(request));
    }
    wake_.notify_one();
    return id;
}

void CurlFtpClient::run() {
    for (;;) {
        Request request;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            if (stopping_) {
                return;
            }
            request = std::move(waiting_.front());
            waiting_.pop_front();
        }
        FtpResult result = serve(request);
        result.request = request.id;
        // A result that finishes after stopping began is dropped, because the client is being
        // destroyed.
        if (stopping_) {
            return;
        }
        report(result);
    }
}

FtpResult CurlFtpClient::serve(const Request& request) const {
    CurlFtpSession session(request.server, timeouts_, stopping_);
    switch (request.kind) {
    case Kind::Upload:
        return session.upload(request.content, request.remoteName, request.gate);
    case Kind::Settle:
        return session.settle(request.gate.temporaryName, request.remoteName,
                              request.renameAllowed);
    case Kind::ConnectionTest:
        break;
    }
    return session.testConnection();
}

void CurlFtpClient::report(const FtpResult& result) {
    // A queued invocation on this object emits finished on the client's own thread, and the result
    // is captured by value.
    QMetaObject::invokeMethod(
        this, [this, result] { emit finished(result); }, Qt::QueuedConnection);
}
