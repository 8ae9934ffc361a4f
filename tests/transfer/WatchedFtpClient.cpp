/*
 * Wraps a CurlFtpClient and counts each request from before it starts until the inner client's
 * finished signal arrives. Uploads are also tracked on their own, so a test can read the highest
 * number that were open together. Every start goes through counted, which raises the open count
 * first and lowers it again if the start throws. ended lowers the counts and re-emits the result
 * unchanged. Upload ids are kept in a set under the mutex, so only the end of an upload lowers the
 * upload count.
 */
#include "WatchedFtpClient.h"

#include <QMutexLocker>
#include <algorithm>

WatchedFtpClient::WatchedFtpClient(const FtpTimeouts& timeouts) : client_(timeouts) {
    connect(&client_, &FtpClient::finished, this, &WatchedFtpClient::ended);
}

// A request id that is not in the set belongs to a connection test or a settle, so only the open
// count drops; open_ is atomic and can be lowered outside the lock.
void WatchedFtpClient::ended(const FtpResult& result) {
    {
        const QMutexLocker lock(&mutex_);
        if (uploads_.remove(result.request)) {
            --uploading_;
        }
    }
    --open_;
    emit finished(result);
}

int WatchedFtpClient::mostUploadsAtOnce() const {
    const QMutexLocker lock(&mutex_);
    return mostUploads_;
}

template <typename Start> quint64 WatchedFtpClient::counted(Start start) {
    ++open_;
    try {
        return start();
    } catch (...) {
        --open_;
        throw;
    }
}

quint64 WatchedFtpClient::testConnection(const FtpServer& server) {
    return counted([&] { return client_.testConnection(server); });
}

quint64 WatchedFtpClient::upload(const FtpServer& server, const QString& localPath,
                                 const QString& remoteName, const UploadGate& gate) {
    // Held across the start, so that an end that comes at once finds the upload counted.
    const QMutexLocker lock(&mutex_);
    const quint64 request =
        counted([&] { return client_.upload(server, localPath, remoteName, gate); });
    uploads_.insert(request);
    // The count is raised before the comparison, so the new upload counts toward the peak: with
    // two uploads already open, uploading_ becomes 3 and mostUploads_ is then at least 3.
    mostUploads_ = std::max(mostUploads_, ++uploading_);
    return request;
}

quint64 WatchedFtpClient::settle(const FtpServer& server, const QString& temporaryName,
                                 const QString& remoteName, bool renameAllowed) {
    return counted(
        [&] { return client_.settle(server, temporaryName, remoteName, renameAllowed); });
}
