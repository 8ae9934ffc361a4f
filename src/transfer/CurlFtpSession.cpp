#include "transfer/CurlFtpSession.h"

#include "transfer/RemoteName.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cstring>

namespace {
long seconds(std::chrono::seconds value) {
    return static_cast<long>(value.count());
}

// libcurl can find itself with neither a socket nor a timer to wait on right after the server
// has named a passive data port; its own loop then sleeps a whole second before connecting. Our
// loop never sleeps longer than this, which costs nothing noticeable while a transfer runs.
constexpr int kLongestWaitMs = 10;

// A server that says every name is taken ends the upload instead of holding it forever.
constexpr int kMostNamesAsked = 1000;
} // namespace

CurlFtpSession::CurlFtpSession(const FtpServer& server, const FtpTimeouts& timeouts,
                               const std::atomic<bool>& stopping)
    : server_(server), timeouts_(timeouts), stopping_(stopping), multi_(curl_multi_init()),
      curl_(curl_easy_init()), url_(curl_url()), errorText_(CURL_ERROR_SIZE + 1, '\0') {
    const QByteArray host = server.host().toUtf8();
    const QByteArray port = QByteArray::number(server.port);
    addressValid_ = multi_ != nullptr && curl_ != nullptr && url_ != nullptr && !host.isEmpty() &&
                    server.port != 0 &&
                    curl_url_set(url_, CURLUPART_SCHEME, "ftp", 0) == CURLUE_OK &&
                    curl_url_set(url_, CURLUPART_HOST, host.constData(), 0) == CURLUE_OK &&
                    curl_url_set(url_, CURLUPART_PORT, port.constData(), 0) == CURLUE_OK;
}

CurlFtpSession::~CurlFtpSession() {
    curl_slist_free_all(commands_);
    curl_url_cleanup(url_);
    // The multi handle owns the cached control connection and goes first.
    curl_multi_cleanup(multi_);
    curl_easy_cleanup(curl_);
}

FtpResult CurlFtpSession::testConnection() {
    if (!prepare(QString())) {
        return failure(CURLE_URL_MALFORMAT, true);
    }
    curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
    const CURLcode code = perform();
    return code == CURLE_OK ? completed() : failure(code, true);
}

FtpResult CurlFtpSession::upload(const QByteArray& content, const QString& remoteName,
                                 const UploadGate& gate) {
    QStringList names;
    if (const CURLcode code = listNames(names); code != CURLE_OK) {
        return failure(code, true);
    }
    QString temporary = gate.temporaryName;
    while (temporary.isEmpty() || names.contains(temporary, Qt::CaseInsensitive)) {
        if (!gate.temporaryName.isEmpty()) {
            FtpResult taken;
            taken.description = QStringLiteral("服务器上已有文件 %1").arg(temporary);
            return taken;
        }
        temporary = RemoteName::temporary(remoteName, QRandomGenerator::global()->generate());
    }
    if (const CURLcode code = store(content, temporary); code != CURLE_OK) {
        return failure(code, false);
    }
    if (gate.beforeRename && !gate.beforeRename()) {
        command({QStringLiteral("DELE ") + temporary});
        FtpResult held;
        held.description = QStringLiteral("发送状态不能写入待发送数据库，文件没有改为正式名称");
        return held;
    }
    FtpResult result = renamed(temporary, remoteName, names);
    if (result.outcome != FtpOutcome::Completed) {
        if (gate.beforeRename) {
            // The caller noted the rename as allowed: the file stays for settling, which alone
            // can tell whether the rename took place.
            result.inDoubt = true;
        } else {
            command({QStringLiteral("DELE ") + temporary});
        }
    }
    return result;
}

FtpResult CurlFtpSession::settle(const QString& temporaryName, const QString& remoteName,
                                 bool renameAllowed) {
    QStringList names;
    if (const CURLcode code = listNames(names); code != CURLE_OK) {
        return failure(code, true);
    }
    if (!names.contains(temporaryName, Qt::CaseInsensitive)) {
        FtpResult result = completed();
        result.landed = renameAllowed;
        return result;
    }
    if (renameAllowed) {
        return renamed(temporaryName, remoteName, names);
    }
    const CURLcode code = command({QStringLiteral("DELE ") + temporaryName});
    return code == CURLE_OK ? completed() : failure(code, false);
}

// The real name is the first free form of `remoteName`, starting from the names listed before.
FtpResult CurlFtpSession::renamed(const QString& temporary, const QString& remoteName,
                                  const QStringList& names) {
    QString finalName;
    CURLcode code = freeNameNow(remoteName, names, finalName);
    if (code == CURLE_OK) {
        code = command({QStringLiteral("RNFR ") + temporary, QStringLiteral("RNTO ") + finalName});
    }
    if (code != CURLE_OK) {
        return failure(code, false);
    }
    FtpResult result = completed(finalName);
    result.landed = true;
    return result;
}

// The listing is as old as the transfer is long: another station may have taken the name since,
// and a server whose rename replaces would overwrite its file. So the exact name is asked for
// right before the rename (MDTM answers 550 for a name that is free), or the folder is listed
// again where the server does not know MDTM.
CURLcode CurlFtpSession::freeNameNow(const QString& remoteName, QStringList names,
                                     QString& freeName) {
    for (int asked = 0; asked < kMostNamesAsked; ++asked) {
        freeName = RemoteName::firstFree(remoteName, names);
        const CURLcode code = command({QStringLiteral("MDTM ") + freeName});
        long reply = 0;
        curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &reply);
        if (code == CURLE_QUOTE_ERROR && reply == 550) {
            return CURLE_OK;
        }
        if (code == CURLE_QUOTE_ERROR && (reply == 500 || reply == 502 || reply == 504)) {
            QStringList listed;
            const CURLcode listing = listNames(listed);
            freeName = RemoteName::firstFree(remoteName, names + listed);
            return listing;
        }
        if (code != CURLE_OK) {
            return code;
        }
        names.append(freeName);
    }
    return CURLE_REMOTE_FILE_EXISTS;
}

bool CurlFtpSession::prepare(const QString& fileName) {
    if (!addressValid_) {
        return false;
    }
    curl_easy_reset(curl_);
    curl_slist_free_all(commands_);
    commands_ = nullptr;
    const QByteArray path = (QLatin1Char('/') + fileName).toUtf8();
    if (curl_url_set(url_, CURLUPART_PATH, path.constData(), CURLU_URLENCODE) != CURLUE_OK) {
        return false;
    }
    const QByteArray user = server_.userName.toUtf8();
    const QByteArray password = server_.password.toUtf8();
    curl_easy_setopt(curl_, CURLOPT_CURLU, url_);
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl_, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl_, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(timeouts_.connect.count()));
    curl_easy_setopt(curl_, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds(timeouts_.response));
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, seconds(timeouts_.stall));
    curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &CurlFtpSession::progress);
    curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, &stopping_);
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, errorText_.data());
    if (server_.secure) {
        curl_easy_setopt(curl_, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!server_.caFile.isEmpty()) {
            const QByteArray caFile = server_.caFile.toLocal8Bit();
            curl_easy_setopt(curl_, CURLOPT_CAINFO, caFile.constData());
        }
    }
    return true;
}

CURLcode CurlFtpSession::listNames(QStringList& names) {
    if (!prepare(QString())) {
        return CURLE_URL_MALFORMAT;
    }
    QByteArray listing;
    curl_easy_setopt(curl_, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &CurlFtpSession::collect);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &listing);
    const CURLcode code = perform();
    // Some servers list "folder/name"; only the name counts.
    for (const QByteArray& line : listing.split('\n')) {
        const QByteArray entry = line.trimmed();
        if (!entry.isEmpty()) {
            names.append(QString::fromUtf8(entry.mid(entry.lastIndexOf('/') + 1)));
        }
    }
    return code;
}

CURLcode CurlFtpSession::store(const QByteArray& content, const QString& temporary) {
    if (!prepare(temporary)) {
        return CURLE_URL_MALFORMAT;
    }
    Outgoing outgoing{&content, 0};
    curl_easy_setopt(curl_, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl_, CURLOPT_READFUNCTION, &CurlFtpSession::supply);
    curl_easy_setopt(curl_, CURLOPT_READDATA, &outgoing);
    curl_easy_setopt(curl_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(content.size()));
    return perform();
}

// Commands on the control connection alone, with no transfer.
CURLcode CurlFtpSession::command(const QStringList& commands) {
    if (!prepare(QString())) {
        return CURLE_URL_MALFORMAT;
    }
    for (const QString& text : commands) {
        commands_ = curl_slist_append(commands_, text.toUtf8().constData());
    }
    curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl_, CURLOPT_QUOTE, commands_);
    return perform();
}

// The easy handle runs inside the session's multi handle, which keeps the control connection
// from one step to the next, as curl_easy_perform would, but with a bounded wait.
CURLcode CurlFtpSession::perform() {
    errorText_[0] = '\0';
    if (curl_multi_add_handle(multi_, curl_) != CURLM_OK) {
        return CURLE_FAILED_INIT;
    }
    CURLcode result = CURLE_FAILED_INIT;
    int running = 1;
    while (running > 0 && curl_multi_perform(multi_, &running) == CURLM_OK) {
        if (running > 0 &&
            curl_multi_poll(multi_, nullptr, 0, kLongestWaitMs, nullptr) != CURLM_OK) {
            break;
        }
    }
    int queued = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == curl_) {
            result = message->data.result;
        }
    }
    curl_multi_remove_handle(multi_, curl_);
    return result;
}

FtpResult CurlFtpSession::completed(const QString& remoteName) const {
    FtpResult result;
    result.outcome = FtpOutcome::Completed;
    result.remoteName = remoteName;
    return result;
}

// No connection at all is told apart from a failure after the server answered: only the first
// step of a request can meet it, and a time-out counts only when it came before the connection
// was made.
FtpResult CurlFtpSession::failure(CURLcode code, bool firstContact) const {
    FtpResult result;
    long reply = 0;
    curl_off_t connectTime = 0;
    if (curl_ != nullptr) {
        curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &reply);
        curl_easy_getinfo(curl_, CURLINFO_CONNECT_TIME_T, &connectTime);
    }
    const bool unreachable = code == CURLE_URL_MALFORMAT || code == CURLE_COULDNT_RESOLVE_HOST ||
                             code == CURLE_COULDNT_CONNECT ||
                             (code == CURLE_OPERATION_TIMEDOUT && connectTime == 0);
    result.outcome = firstContact && unreachable ? FtpOutcome::NoConnection : FtpOutcome::Failed;
    result.replyCode = static_cast<int>(reply);
    const QString detail = errorText_[0] != '\0' ? QString::fromUtf8(errorText_.data())
                                                 : QString::fromUtf8(curl_easy_strerror(code));
    result.description =
        code == CURLE_URL_MALFORMAT ? QStringLiteral("FTP 服务器地址或端口无效") : detail;
    return result;
}

size_t CurlFtpSession::collect(char* data, size_t size, size_t count, void* listing) {
    static_cast<QByteArray*>(listing)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

size_t CurlFtpSession::supply(char* buffer, size_t size, size_t count, void* outgoing) {
    auto* out = static_cast<Outgoing*>(outgoing);
    const qsizetype left = out->content->size() - out->sent;
    const qsizetype chunk = std::min(left, static_cast<qsizetype>(size * count));
    std::memcpy(buffer, out->content->constData() + out->sent, static_cast<size_t>(chunk));
    out->sent += chunk;
    return static_cast<size_t>(chunk);
}

int CurlFtpSession::progress(void* stopping, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(stopping)->load() ? 1 : 0;
}
