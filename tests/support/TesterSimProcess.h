#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <chrono>

// The real simulated tester, started on a pseudo-terminal behind `link` and stopped when the
// object goes. Its transcript (one hex line per command or frame) is collected while the test
// pumps the event loop.
class TesterSimProcess {
public:
    TesterSimProcess(const QString& link, const QStringList& options);
    ~TesterSimProcess();
    TesterSimProcess(const TesterSimProcess&) = delete;
    TesterSimProcess& operator=(const TesterSimProcess&) = delete;

    bool waitForLink(std::chrono::milliseconds timeout);
    // Pumps events until a transcript line equals `line`; false on timeout.
    bool waitForLine(const QString& line, std::chrono::milliseconds timeout);
    QStringList transcript();

private:
    QProcess process_;
    QString link_;
    QStringList lines_;
};
