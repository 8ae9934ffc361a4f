#pragma once

#include "transfer/PendingUploads.h"

#include <QString>

class Prompter;

// What the operator is told of the pending queue's requests, each text as the help describes it.
class QueueNotices {
public:
    explicit QueueNotices(Prompter& prompter) : prompter_(prompter) {}

    // The stored settings name no server.
    void noServer(const QString& reason);
    void caughtUp(const PendingUploads::CaughtUp& caughtUp);
    void notQueued(const QString& reason);
    void notSent(const QString& reason);
    void notRemoved(const QString& reason);
    // A manual send's batch, or why there was none; a send that goes on is told only of faults.
    void batchTaken(const PendingUploads::Batch& next, bool continuing);
    // The server refused the name an upload was meant to get `times` times in a row.
    void refused(const QString& remoteName, int times);

    void unreachable();
    void sendFailed();
    void autoSendFailed();
    void hostUnreachable();
    void startUpUnreachable();
    void settingsUnreachable();

private:
    void inform(const QString& text);
    void warn(const QString& text);

    Prompter& prompter_;
};
