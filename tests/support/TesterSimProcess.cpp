/*
 * Runs the tester-sim program as a child, giving it --link with the link path and then the
 * caller's options. A test waits on it by pumping the event loop: waitForLink polls until the link
 * points at a pseudo-terminal, and waitForLine until a collected line matches. Output is moved
 * into lines_ only when transcript runs, either directly or from waitForLine's check.
 */
#include "support/TesterSimProcess.h"

#include "support/BuiltFiles.h"
#include "support/EventPump.h"

#include <QFileInfo>

TesterSimProcess::TesterSimProcess(const QString& link, const QStringList& options) : link_(link) {
    process_.setProgram(BuiltFiles::program(QStringLiteral("tester-sim")));
    process_.setArguments(QStringList{QStringLiteral("--link"), link} + options);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
}

TesterSimProcess::~TesterSimProcess() {
    process_.terminate();
    // terminate is tried first. kill follows only if the child has not exited after 5 s, and the
    // second wait lets it be gone before the QProcess is destroyed.
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool TesterSimProcess::waitForLink(std::chrono::milliseconds timeout) {
    return pumpEventsUntil(
        [this] { return QFileInfo(link_).symLinkTarget().startsWith(QStringLiteral("/dev/pts/")); },
        timeout);
}

QStringList TesterSimProcess::transcript() {
    // Only complete lines are taken. A partial last line stays in the process buffer until a later
    // call, so the lines keep their arrival order.
    while (process_.canReadLine()) {
        lines_.append(QString::fromLatin1(process_.readLine()).trimmed());
    }
    return lines_;
}

bool TesterSimProcess::waitForLine(const QString& line, std::chrono::milliseconds timeout) {
    return pumpEventsUntil([this, &line] { return transcript().contains(line); }, timeout);
}
