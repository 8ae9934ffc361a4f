#include "support/TesterSimProcess.h"

#include "support/EventPump.h"

#include <QCoreApplication>
#include <QFileInfo>

TesterSimProcess::TesterSimProcess(const QString& link, const QStringList& options) : link_(link) {
    process_.setProgram(binDir() + QStringLiteral("/tester-sim"));
    process_.setArguments(QStringList{QStringLiteral("--link"), link} + options);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
}

TesterSimProcess::~TesterSimProcess() {
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QString TesterSimProcess::binDir() {
    const QByteArray dir = qgetenv("TESTER_BIN_DIR");
    return dir.isEmpty() ? QCoreApplication::applicationDirPath() : QString::fromLocal8Bit(dir);
}

bool TesterSimProcess::waitForLink(std::chrono::milliseconds timeout) {
    return pumpEventsUntil(
        [this] { return QFileInfo(link_).symLinkTarget().startsWith(QStringLiteral("/dev/pts/")); },
        timeout);
}

QStringList TesterSimProcess::transcript() {
    while (process_.canReadLine()) {
        lines_.append(QString::fromLatin1(process_.readLine()).trimmed());
    }
    return lines_;
}

bool TesterSimProcess::waitForLine(const QString& line, std::chrono::milliseconds timeout) {
    return pumpEventsUntil([this, &line] { return transcript().contains(line); }, timeout);
}
