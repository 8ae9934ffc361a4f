#pragma once

#include <QMetaType>
#include <QString>

// How the sending to the central database stands, as the main window shows it in one line.
struct CentralStatus {
    bool connected = false;
    // Records in the outbox that the server does not have yet.
    qint64 waiting = 0;
    // Empty after a batch went through.
    QString lastError;
    // Records in the outbox that the server refused; they are sent no more.
    qint64 setAside = 0;
    // While connected: how the connection is secured, in the operator's words.
    QString security;

    QString line() const;
    bool operator==(const CentralStatus&) const = default;
};
Q_DECLARE_METATYPE(CentralStatus)
