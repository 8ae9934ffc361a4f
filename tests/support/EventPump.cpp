/*
 * Waits in the event loop for a condition. The 2 ms timer wakes WaitForMoreEvents, so the
 * condition and the deadline are rechecked even when nothing else arrives.
 */
#include "support/EventPump.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

bool pumpEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout);
    QTimer wakeUp;
    wakeUp.start(std::chrono::milliseconds(2));
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}
