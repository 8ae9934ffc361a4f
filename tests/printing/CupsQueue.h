#pragma once

#include <QProcess>
#include <QString>
#include <memory>

// A print queue on the machine's CUPS scheduler that prints into PDF files through the cups-pdf
// backend; the scheduler is started for the queue's life when it was not running. The queue is
// removed again, and a scheduler started here is stopped.
class CupsQueue {
public:
    explicit CupsQueue(QString name);
    ~CupsQueue();
    CupsQueue(const CupsQueue&) = delete;
    CupsQueue& operator=(const CupsQueue&) = delete;

    // Why the queue could not be set up; empty when it is ready.
    const QString& failure() const { return failure_; }
    const QString& name() const { return name_; }
    // No job of the queue is waiting or printing.
    bool idle() const;
    // Where cups-pdf puts the jobs of this user.
    static QString outputFolder();

private:
    static bool schedulerRunning();
    void startScheduler();
    void addQueue();

    QString name_;
    QString failure_;
    std::unique_ptr<QProcess> scheduler_;
    bool added_ = false;
};
