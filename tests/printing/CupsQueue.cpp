/*
 * Sets up and tears down a temporary CUPS print queue for the printing tests by running lpstat,
 * lpadmin and cupsd as child processes. The constructor needs root and starts a foreground
 * scheduler only when lpstat reports none. It adds the queue only when no earlier step has set
 * failure_. The destructor undoes only what was done: it removes the queue if added_ is set and
 * terminates the scheduler only if this object started it.
 */
#include "printing/CupsQueue.h"

#include "support/EventPump.h"

#include <QDir>
#include <pwd.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const QString kPpd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd");

// Waits up to 30 seconds with stdout and stderr merged. Success means a normal exit with code 0,
// so a timeout or crash returns false while output still gets whatever was read.
bool run(const QString& program, const QStringList& arguments, QString* output = nullptr) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(30000);
    if (output) {
        *output = QString::fromLocal8Bit(process.readAll());
    }
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

CupsQueue::CupsQueue(QString name) : name_(std::move(name)) {
    if (geteuid() != 0) {
        failure_ = QStringLiteral("the CUPS scheduler and its queues need root");
        return;
    }
    if (!schedulerRunning()) {
        startScheduler();
    }
    if (failure_.isEmpty()) {
        addQueue();
    }
}

CupsQueue::~CupsQueue() {
    if (added_) {
        run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name_});
    }
    if (scheduler_) {
        scheduler_->terminate();
        scheduler_->waitForFinished(10000);
    }
}

QString CupsQueue::outputFolder() {
    const passwd* user = getpwuid(geteuid());
    // Falls back to /root when getpwuid finds no entry for the effective user.
    return QDir(QString::fromLocal8Bit(user ? user->pw_dir : "/root"))
        .filePath(QStringLiteral("PDF"));
}

bool CupsQueue::idle() const {
    QString output;
    return run(QStringLiteral("lpstat"), {QStringLiteral("-o"), name_}, &output) &&
           output.trimmed().isEmpty();
}

bool CupsQueue::schedulerRunning() {
    QString output;
    // Both a failed lpstat and output containing "not running" count as the scheduler being down.
    return run(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &output) &&
           !output.contains(QStringLiteral("not running"));
}

// In the foreground, as a child of the test, so that it ends with the test.
void CupsQueue::startScheduler() {
    scheduler_ = std::make_unique<QProcess>();
    scheduler_->start(QStringLiteral("cupsd"), {QStringLiteral("-f")});
    if (!scheduler_->waitForStarted(10000)) {
        failure_ = QStringLiteral("cupsd did not start: ") + scheduler_->errorString();
        return;
    }
    if (!pumpEventsUntil([] { return schedulerRunning(); }, 30s)) {
        failure_ = QStringLiteral("cupsd did not come up: ") +
                   QString::fromLocal8Bit(scheduler_->readAll());
    }
}

void CupsQueue::addQueue() {
    QString output;
    added_ = run(QStringLiteral("lpadmin"),
                 {QStringLiteral("-p"), name_, QStringLiteral("-E"), QStringLiteral("-v"),
                  QStringLiteral("cups-pdf:/"), QStringLiteral("-P"), kPpd,
                  // Each job's file carries its job number: copies with one title are kept apart.
                  QStringLiteral("-o"), QStringLiteral("Label-default=2")},
                 &output);
    if (!added_) {
        failure_ = QStringLiteral("lpadmin could not add the queue: ") + output;
    }
}
