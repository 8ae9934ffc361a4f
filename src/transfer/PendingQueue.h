#pragma once

#include "platform/OrderedJobRunner.h"
#include "records/EndOfTestStep.h"
#include "transfer/FtpResult.h"
#include "transfer/FtpServer.h"
#include "transfer/PendingUploads.h"
#include "transfer/QueueNotices.h"
#include "transfer/QueueWorker.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <optional>

struct AppState;
class FtpClient;
class Prompter;

// Which kind of request the program last started: 0 none, 1 connection test, 2 manual send,
// 3 automatic send.
enum SendStateValue : int { SendIdle = 0, SendTest = 1, SendManual = 2, SendAuto = 3 };

// Who asked for a connection test; each tells a server that cannot be reached its own way.
enum class ConnectionCheck { StartUp, Settings };

// Sending finished tests to the FTP server through the pending queue: the automatic send after a
// test, the manual send in batches, the connection tests, and what the operator is told of each
// request's end. The queue's rows, the transfer files and the handing of a file to the FTP
// client are PendingUploads' jobs on the end-of-test worker, after the test's own record; the
// transfer itself runs on the client's thread, so neither the window thread nor the worker waits
// for the network.
//
// Every request keeps its own kind and rows: its end reaches exactly the rows it sent, whatever
// was queued or started meanwhile, and rows held by one upload are in no other batch. An upload
// that fails leaves its rows queued once; nothing is queued twice. Every upload is noted in the
// queue's journal before it starts, and one that ended without knowing whether its file landed
// (a stop, a rename without an answer) is settled against the server at the next start and
// before each manual send, its rows held until then: a batch is never sent twice.
class PendingQueue : public QObject, public EndOfTestStep {
    Q_OBJECT
public:
    static constexpr int kRefusalsBeforeSetAside = 3;

    // The server as stored; raises AppError for settings that name none.
    using ServerSource = std::function<FtpServer()>;

    PendingQueue(AppState& app, OrderedJobRunner& worker, FtpClient& client, Prompter& prompter,
                 ServerSource storedServer, QObject* parent = nullptr);

    // Opens sendtmp.mdb in the data folder on the worker and waits for it. Raises its errors.
    void open();
    bool isOpen() const { return open_; }

    int SendState() const { return sendState_; }
    bool MoreToSend() const { return moreToSend_; }
    bool sendEnabled() const { return sendEnabled_; }
    FtpServer storedServer() const { return storedServer_(); }

    // Remote transfer on or off: manual sending follows, and the FTP button shows it. While it
    // is on, the queue follows the autosave file.
    void switchTransfer(bool FTPen);
    void testConnection(ConnectionCheck origin, const FtpServer& server);
    // The end-of-test step: with transfer on a test ended is queued, and with automatic sending
    // sent.
    QString stepName() const override;
    Work forTest(const FinishedTest& test) override;
    // The autosave file, empty while autosave is off. Once transfer is known on, the queue takes
    // the records stored there and never queued, and follows the file from then on.
    CatchUp forCatchUp(const QString& recordFile) override;
    // The manual send button.
    void CmdSend();

signals:
    void sendEnabledChanged(bool enabled);
    // The FTP button's colour: transfer on and the server not known to be unreachable.
    void transferShown(bool on);

private:
    enum class Kind { StartUpCheck, SettingsCheck, Manual, Auto, Settle };
    struct Request {
        Kind kind = Kind::Manual;
        QList<qint64> rowIds;
        // A manual batch with more queued rows behind it.
        bool more = false;
        // Of an upload or a settling: the name its file travels under, and the name it is
        // meant to get.
        QString temporaryName;
        QString remoteName;
    };

    std::optional<FtpServer> serverOrTold();
    PendingUploads::Paths paths() const;

    void postFollow();
    OrderedJobRunner::Job followWork();
    void settleUnfinished(const FtpServer& server);
    void trackSettling(const PendingUploads::SettlingRequests& settling);
    void settled(const Request& request, const FtpResult& result);
    void settlingEnded();
    bool settlingUnderWay() const;
    void autoHandedOver(const PendingUploads::QueuedTest& queued, bool automatic);
    void manualHandedOver(const PendingUploads::Batch& next, bool continuing);
    void startManualBatch(const FtpServer& server, bool continuing);
    void track(quint64 request, const Request& what);
    void stateEvent(const FtpResult& result);
    void completed(const Request& request);
    void failed(const Request& request, const FtpResult& result);
    void countRefusal(const Request& request, const FtpResult& result);
    void unreachable(const Request& request);
    void removeSent(const Request& request, bool more);
    void abandon(const Request& request);
    void keepUnsettled(const Request& request);
    // Until start-up has said otherwise, transfer counts as on.
    bool transferIsOn() const;
    void setSendEnabled(bool enabled);

    AppState& app_;
    QueueWorker worker_;
    FtpClient& client_;
    QueueNotices notices_;
    ServerSource storedServer_;
    bool open_ = false;
    // The autosave file, and transfer as last switched; unknown until the start-up has read it.
    QString recordFile_;
    std::optional<bool> transferOn_;
    int sendState_ = SendIdle;
    bool moreToSend_ = false;
    bool sendEnabled_ = false;
    std::map<quint64, Request> inFlight_;
    // Ends that arrived before the worker's report of the upload they belong to.
    std::map<quint64, FtpResult> early_;
    // The server of the manual send under way, for its further batches.
    FtpServer manualServer_;
    // A manual send waits for the settling under way.
    bool sendAfterSettling_ = false;
    // How a settling the server could not answer ended, since the manual send began.
    std::optional<FtpOutcome> unansweredSettling_;
    // Uploads the server refused, by the name they were meant to get.
    std::map<QString, int> refusals_;
};
