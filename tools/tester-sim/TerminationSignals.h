#pragma once

// SIGINT, SIGTERM and SIGHUP turned into a readable descriptor, so that the poll loop ends
// cleanly (and the link is removed) instead of the process dying inside a handler.
class TerminationSignals {
public:
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    int fd() const { return fd_; }
    // The number of the signal that arrived (0 when none could be read).
    int take() const;

private:
    int fd_ = -1;
};
