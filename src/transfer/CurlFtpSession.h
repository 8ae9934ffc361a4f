#pragma once

#include "transfer/FtpResult.h"
#include "transfer/FtpServer.h"
#include "transfer/FtpTimeouts.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <curl/curl.h>
#include <vector>

// One blocking conversation with an FTP server over one libcurl handle, whose multi handle keeps
// the control connection open from one step to the next. Runs on the client's worker thread only.
class CurlFtpSession {
public:
    // `stopping` is watched during every step; once it is set the step ends at the next
    // progress check.
    CurlFtpSession(const FtpServer& server, const FtpTimeouts& timeouts,
                   const std::atomic<bool>& stopping);
    ~CurlFtpSession();
    CurlFtpSession(const CurlFtpSession&) = delete;
    CurlFtpSession& operator=(const CurlFtpSession&) = delete;

    FtpResult testConnection();
    // Lists the log-in directory to find a free name, sends the content under a temporary name
    // and renames it in the same session once the server has all of it.
    FtpResult upload(const QByteArray& content, const QString& remoteName);

private:
    struct Outgoing {
        const QByteArray* content;
        qsizetype sent;
    };

    static size_t collect(char* data, size_t size, size_t count, void* listing);
    static size_t supply(char* buffer, size_t size, size_t count, void* outgoing);
    static int progress(void* stopping, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static QString hostOf(const QString& address);

    bool prepare(const QString& fileName);
    CURLcode listNames(QStringList& names);
    CURLcode send(const QByteArray& content, const QString& temporary, const QString& finalName);
    void removeQuietly(const QString& fileName);
    CURLcode perform();
    FtpResult completed(const QString& remoteName = {}) const;
    FtpResult failure(CURLcode code, bool firstContact) const;

    FtpServer server_;
    FtpTimeouts timeouts_;
    const std::atomic<bool>& stopping_;
    CURLM* multi_ = nullptr;
    CURL* curl_ = nullptr;
    CURLU* url_ = nullptr;
    bool addressValid_ = false;
    curl_slist* commands_ = nullptr;
    std::vector<char> errorText_;
};
