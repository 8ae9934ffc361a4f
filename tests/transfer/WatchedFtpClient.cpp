#include "WatchedFtpClient.h"

WatchedFtpClient::WatchedFtpClient(const FtpTimeouts& timeouts) : client_(timeouts) {
    connect(&client_, &FtpClient::finished, this, [this](const FtpResult& result) {
        --open_;
        emit finished(result);
    });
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
    return counted([&] { return client_.upload(server, localPath, remoteName, gate); });
}

quint64 WatchedFtpClient::settle(const FtpServer& server, const QString& temporaryName,
                                 const QString& remoteName, bool renameAllowed) {
    return counted(
        [&] { return client_.settle(server, temporaryName, remoteName, renameAllowed); });
}
