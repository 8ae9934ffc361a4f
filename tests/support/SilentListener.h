#pragma once

#include <QtGlobal>

// A server that accepts connections and never says a word: the port listens, the kernel
// completes each client's connection from the backlog, and nothing is ever read or written.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    // 0 when no port could be had.
    quint16 port() const { return port_; }

    // A port on 127.0.0.1 that nothing listens on: connections to it are refused at once.
    static quint16 closedPort();

private:
    int socket_ = -1;
    quint16 port_ = 0;
};
