/*
 * Serves the board over cpp-httplib. A pre-routing hook refuses anything but GET and HEAD and
 * applies BoardLogin. The routes then hand out the built-in page files, JSON views read through
 * the connection pool, a streamed CSV export and a server-sent event stream fed by the EventHub.
 * Views and the live stream meet through sequence numbers: each view's answer carries the hub's
 * sequence from before its read, and the page can open its stream from there. bind must succeed
 * before serve, which blocks, and stop ends the hub and then the server.
 */
#include "board/BoardServer.h"

#include "board/BoardPage.h"
#include "board/BoardQueries.h"
#include "board/ConnectionPool.h"
#include "board/EventHub.h"
#include "board/LiveFeed.h"
#include "board/Shifts.h"
#include "central/PgError.h"
#include "query/CsvWriter.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <httplib.h>
#include <optional>

namespace {

// Threads beyond the live pages, for the page itself, its script and the views' requests.
constexpr int kSpareThreads = 16;
// The longest one stream call waits for events, so each live page is written to at least about
// once a second, if only with a comment.
constexpr std::chrono::milliseconds kStreamWait{1000};
constexpr size_t kLongestBody = 0;

std::string json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

void answerJson(httplib::Response& response, const QJsonObject& object) {
    response.set_header("Cache-Control", "no-store");
    response.set_content(json(object), "application/json; charset=utf-8");
}

void refuse(httplib::Response& response, int status, const QString& message) {
    response.status = status;
    answerJson(response, {{QStringLiteral("error"), message}});
}

// A parameter of the request as text; nothing when it is missing, empty or too long to be a
// barcode, a station or a date.
std::optional<QString> parameter(const httplib::Request& request, const char* name) {
    if (!request.has_param(name)) {
        return std::nullopt;
    }
    const QString text = QString::fromStdString(request.get_param_value(name)).trimmed();
    if (text.isEmpty() || text.size() > BoardQueries::kLongestText) {
        return std::nullopt;
    }
    return text;
}

// The CSV writer writes its byte-order mark when it is made, so its buffer opens before it.
QIODevice& openedForWriting(QBuffer& buffer) {
    buffer.open(QIODevice::WriteOnly);
    return buffer;
}

} // namespace

// With a certificate file set, the server speaks HTTPS with that certificate and key; otherwise it
// speaks plain HTTP.
BoardServer::BoardServer(const BoardConfig& config, ConnectionPool& pool, EventHub& hub)
    : config_(config), pool_(pool), hub_(hub), login_(config.loginUser, config.loginVerifier) {
    if (!config.certificateFile.isEmpty()) {
        server_ =
            std::make_unique<httplib::SSLServer>(config.certificateFile.toLocal8Bit().constData(),
                                                 config.keyFile.toLocal8Bit().constData());
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    // Every live page holds one pool thread for as long as its stream is open, so the pool is
    // sized for maxPages streams plus spare threads: 100 pages give 116 threads.
    const int threads = config.maxPages + kSpareThreads;
    server_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // Five-second read, write and keep-alive limits free a thread from a client that stalls.
    server_->set_read_timeout(5, 0);
    server_->set_write_timeout(5, 0);
    server_->set_keep_alive_timeout(5);
    server_->set_payload_max_length(kLongestBody);
    // Sent on every answer: the page may load only its own script and style, may connect only to
    // this server, and may not be framed.
    server_->set_default_headers(
        {{"X-Content-Type-Options", "nosniff"},
         {"Referrer-Policy", "no-referrer"},
         {"X-Frame-Options", "DENY"},
         {"Content-Security-Policy",
          "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
          "img-src 'self'; font-src 'self'; frame-ancestors 'none'; base-uri 'none'; "
          "form-action 'self'"}});
    routes();
}

BoardServer::~BoardServer() {
    stop();
}

// Returns the port listened on, or -1. With port 0 the system picks a port and that number is
// returned.
int BoardServer::bind() {
    // An invalid server, such as an HTTPS server whose certificate or key could not be loaded,
    // cannot bind.
    if (!server_->is_valid()) {
        return -1;
    }
    const std::string host = config_.listenAddress.toStdString();
    if (config_.listenPort == 0) {
        return server_->bind_to_any_port(host);
    }
    return server_->bind_to_port(host, config_.listenPort) ? config_.listenPort : -1;
}

// Blocks in the server's accept loop until stop is called; bind must have succeeded first.
void BoardServer::serve() {
    server_->listen_after_bind();
}

void BoardServer::stop() {
    // The hub is stopped first, so streams waiting in waitAfter get a stopped batch and close
    // their responses.
    hub_.stop();
    if (server_) {
        server_->stop();
    }
}

// The view's JSON read on a pooled connection, with the live stream's sequence number before the
// read: a page that opens its stream from there gets again every test stored during the read
// and misses none. A database that cannot answer is told as 503.
void BoardServer::answerFromDatabase(httplib::Response& response,
                                     const std::function<QJsonObject(PgConnection&)>& read) {
    try {
        const uint64_t after = hub_.lastSequence();
        QJsonObject answer;
        pool_.with([&](PgConnection& db) { answer = read(db); });
        // The sequence goes as a string because a JSON number is a double and would lose precision
        // above 2^53.
        answer.insert(QStringLiteral("after"), QString::number(after));
        answerJson(response, answer);
    } catch (const PgError& error) {
        refuse(response, 503, error.description());
    }
}

void BoardServer::routes() {
    httplib::Server& s = *server_;
    s.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        // Checked before the login, so a write is refused with 405 even without credentials.
        if (request.method != "GET" && request.method != "HEAD") {
            refuse(response, 405, QStringLiteral("只读"));
            return httplib::Server::HandlerResponse::Handled;
        }
        // HTTP basic authentication; only over TLS does it keep the password from the LAN, which
        // the README says.
        const BoardLogin::Verdict login =
            login_.check(request.get_header_value("Authorization"), request.remote_addr);
        // The header makes the browser show its login dialog; the answer has no body.
        if (login.status == 401) {
            response.status = 401;
            response.set_header("WWW-Authenticate",
                                "Basic realm=\"tester-board\", charset=\"UTF-8\"");
            return httplib::Server::HandlerResponse::Handled;
        }
        // Told as plain text: it speaks to the person at the browser, before any view.
        if (login.status != 200) {
            response.status = login.status;
            response.set_header("Retry-After", std::to_string(login.retryAfter.count()));
            response.set_content(login.message.toStdString(), "text/plain; charset=utf-8");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Registers a GET route for a built-in file. `s` is the server, which outlives its handlers,
    // and the content function is called on each request.
    const auto asset = [&s](const char* path, const QByteArray& (*content)(), const char* type) {
        s.Get(path, [content, type](const httplib::Request&, httplib::Response& response) {
            response.set_header("Cache-Control", "no-cache");
            response.set_content(content().constData(), static_cast<size_t>(content().size()),
                                 type);
        });
    };
    asset("/", &BoardPage::html, "text/html; charset=utf-8");
    asset("/board.js", &BoardPage::script, "text/javascript; charset=utf-8");
    asset("/board.css", &BoardPage::style, "text/css; charset=utf-8");
    // Browsers ask for a favicon on their own; a 204 answers them without any file.
    s.Get("/favicon.ico",
          [](const httplib::Request&, httplib::Response& response) { response.status = 204; });

    s.Get("/api/floor", [this](const httplib::Request&, httplib::Response& response) {
        const QDate today = LiveFeed::today();
        answerFromDatabase(response, [&](PgConnection& db) {
            return QJsonObject{
                {QStringLiteral("today"), today.toString(Qt::ISODate)},
                {QStringLiteral("silentAfter"), config_.silentAfterSeconds},
                {QStringLiteral("shifts"), static_cast<int>(config_.shiftStarts.size())},
                {QStringLiteral("tiles"), BoardQueries::floorTiles(db, today)}};
        });
    });
    s.Get("/api/station", [this](const httplib::Request& request, httplib::Response& response) {
        const std::optional<QString> name = parameter(request, "name");
        if (!name) {
            refuse(response, 400, QStringLiteral("请给出工位名"));
            return;
        }
        // One reading of the clock gives both today's date and the shift around now, so the two
        // cannot fall on different sides of midnight.
        const QDateTime now = QDateTime::currentDateTime();
        answerFromDatabase(response, [&](PgConnection& db) {
            return BoardQueries::stationView(db, *name, now.date(),
                                             Shifts::around(config_.shiftStarts, now));
        });
    });
    s.Get("/api/product", [this](const httplib::Request& request, httplib::Response& response) {
        const std::optional<QString> text = parameter(request, "q");
        if (!text) {
            refuse(response, 400, QStringLiteral("请输入条码或产品编号"));
            return;
        }
        answerFromDatabase(
            response, [&](PgConnection& db) { return BoardQueries::productHistory(db, *text); });
    });
    s.Get("/api/csv", [this](const httplib::Request& request, httplib::Response& response) {
        const std::optional<QString> dateText = parameter(request, "date");
        // The date must be ISO, as in yyyy-MM-dd; anything else gives an invalid date and a 400.
        const QDate date = dateText ? QDate::fromString(*dateText, Qt::ISODate) : QDate();
        if (!date.isValid()) {
            refuse(response, 400, QStringLiteral("日期无效"));
            return;
        }
        BoardQueries::Span span = Shifts::day(date);
        QString name = date.toString(QStringLiteral("yyyyMMdd"));
        if (const std::optional<QString> shift = parameter(request, "shift")) {
            bool ok = false;
            // Shifts are numbered from 1 in the request and from 0 by Shifts::of. shift=2 asks for
            // index 1, the day's second start, and names the file …-shift2. A non-number, or a
            // number outside the configured shifts, is refused.
            const int number = shift->toInt(&ok);
            const std::optional<BoardQueries::Span> chosen =
                Shifts::of(config_.shiftStarts, date, number - 1);
            if (!ok || !chosen) {
                refuse(response, 400, QStringLiteral("班次无效"));
                return;
            }
            span = *chosen;
            name += QStringLiteral("-shift%1").arg(number);
        }
        response.set_header("Content-Disposition",
                            ("attachment; filename=\"tests-" + name + ".csv\"").toStdString());
        response.set_header("Cache-Control", "no-store");
        // Streamed a batch of rows at a time, each read on a pooled connection given back between
        // batches; a database that fails midway cuts the download, which the browser tells.
        struct CsvStream {
            // Members are built in declaration order, so bytes and buffer exist, and the buffer is
            // open, before the writer is made on it.
            CsvStream() : buffer(&bytes), writer(openedForWriting(buffer)) {}
            QByteArray bytes;
            QBuffer buffer;
            CsvWriter writer;
            qint64 after = 0;
            bool header = true;
        };
        // Shared because the provider lambda is copied and called after this handler returns; the
        // state lives as long as the response.
        auto stream = std::make_shared<CsvStream>();
        response.set_chunked_content_provider(
            "text/csv; charset=utf-8", [this, stream, span](size_t, httplib::DataSink& sink) {
                // Each call of the provider sends one batch: it reads after the last id sent,
                // writes the rows into bytes, and passes them to the socket.
                std::optional<qint64> last;
                try {
                    pool_.with([&](PgConnection& db) {
                        last = BoardQueries::csvPart(db, span, stream->after, stream->header,
                                                     stream->writer);
                    });
                    stream->writer.finish();
                } catch (const AppError&) {
                    // Returning false ends the response without its closing chunk, so the download
                    // is cut rather than looking complete.
                    return false;
                }
                // Column names are written only in the first batch.
                stream->header = false;
                const bool written = sink.write(stream->bytes.constData(),
                                                static_cast<size_t>(stream->bytes.size()));
                // The buffer's position goes back to 0 along with the emptied array, so the next
                // batch writes from the start instead of past the end.
                stream->bytes.clear();
                stream->buffer.seek(0);
                // No rows this time means everything has been sent, so the chunked body is closed.
                if (!last) {
                    sink.done();
                } else {
                    stream->after = *last;
                }
                return written;
            });
    });

    // The live stream: each event carries its sequence number as its id, so a browser that
    // reconnects (EventSource does by itself) resumes where it stopped, or loads afresh when the
    // hub no longer holds what it missed.
    s.Get("/live", [this](const httplib::Request& request, httplib::Response& response) {
        // The counter is raised before the test, so concurrent openings cannot both slip under
        // maxPages. The release callback of the content provider lowers it for each stream that
        // got this far.
        if (++pages_ > config_.maxPages) {
            --pages_;
            response.status = 503;
            response.set_header("Retry-After", "10");
            return;
        }
        struct Stream {
            uint64_t after = 0;
            std::string status;
            bool opened = false;
        };
        auto stream = std::make_shared<Stream>();
        // The starting point, in rising precedence: the current sequence (only events that come
        // next), the after parameter a page takes from its view's answer, and the Last-Event-ID
        // the browser sends when reconnecting.
        stream->after = hub_.lastSequence();
        if (request.has_param("after")) {
            stream->after = std::strtoull(request.get_param_value("after").c_str(), nullptr, 10);
        }
        if (request.has_header("Last-Event-ID")) {
            stream->after =
                std::strtoull(request.get_header_value("Last-Event-ID").c_str(), nullptr, 10);
        }
        response.set_header("Cache-Control", "no-store");
        response.set_header("X-Accel-Buffering", "no");
        // The last callback runs when the stream ends for any reason and gives back the page slot
        // taken above.
        response.set_chunked_content_provider(
            "text/event-stream",
            [this, stream](size_t, httplib::DataSink& sink) {
                std::string out;
                if (!stream->opened) {
                    stream->opened = true;
                    // Asks the browser to wait 2000 ms before reconnecting; this is sent once, at
                    // the start.
                    out += "retry: 2000\n\n";
                }
                const EventHub::Batch batch = hub_.waitAfter(stream->after, kStreamWait);
                if (batch.stopped) {
                    sink.done();
                    return false;
                }
                // The hub can no longer supply what came after stream->after, so the page is told
                // to reload and the stream jumps to the hub's last sequence.
                if (batch.resync) {
                    out +=
                        "id: " + std::to_string(batch.last) + "\ndata: {\"type\":\"resync\"}\n\n";
                } else {
                    // Event ids count up from the last one sent, one per event in the batch.
                    uint64_t seq = stream->after;
                    for (const std::string& event : batch.events) {
                        out += "id: " + std::to_string(++seq) + "\ndata: " + event + "\n\n";
                    }
                }
                // A batch with no events and no resync leaves the position alone, so a timeout
                // changes nothing.
                if (!batch.events.empty() || batch.resync) {
                    stream->after = batch.last;
                }
                // The hub's status is sent only when it differs from what this stream last sent; a
                // new stream starts with an empty status, so its first call always sends the
                // current one. It carries no id, so the browser's last event id stays on the last
                // test event.
                std::string status = hub_.status();
                if (status != stream->status) {
                    out += "data: " + status + "\n\n";
                    stream->status = std::move(status);
                }
                if (out.empty()) {
                    // A comment now and then finds a browser that went away.
                    out = ":\n\n";
                }
                return sink.write(out.data(), out.size());
            },
            [this](bool) { --pages_; });
    });
}
