#pragma once

#include "transfer/FtpResult.h"
#include "transfer/FtpServer.h"
#include "transfer/FtpTimeouts.h"
#include "transfer/UploadGate.h"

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
    // and, once the server has all of it and the gate lets it, renames it in the same session.
    // A rename that fails leaves the file under its temporary name, for settling.
    FtpResult upload(const QByteArray& content, const QString& remoteName, const UploadGate& gate);
    // Settles an upload that a stop interrupted (see FtpClient::settle).
    FtpResult settle(const QString& temporaryName, const QString& remoteName, bool renameAllowed);

private:
    struct Outgoing {
        const QByteArray* content;
        qsizetype sent;
    };

    static size_t collect(char* data, size_t size, size_t count, void* listing);
    static size_t supply(char* buffer, size_t size, size_t count, void* outgoing);
    static int progress(void* stopping, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    bool prepare(const QString& fileName);
    CURLcode listNames(QStringList& names);
    CURLcode store(const QByteArray& content, const QString& temporary);
    CURLcode command(const QStringList& commands);
    FtpResult renamed(const QString& temporary, const QString& remoteName,
                      const QStringList& names);
    CURLcode freeNameNow(const QString& remoteName, QStringList names, QString& freeName);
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
