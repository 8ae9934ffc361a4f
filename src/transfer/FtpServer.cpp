/*
 * Turns the address the operator typed into the host part of a URL.
 */
#include "transfer/FtpServer.h"

QString FtpServer::hostOf(const QString& address) {
    QString host = address.trimmed();
    if (host.startsWith(QStringLiteral("ftp://"), Qt::CaseInsensitive)) {
        host = host.mid(6);
    }
    while (host.endsWith(QLatin1Char('/'))) {
        host.chop(1);
    }
    // A colon outside brackets marks an IPv6 number: "::1" becomes "[::1]".
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('['))) {
        host = QLatin1Char('[') + host + QLatin1Char(']');
    }
    return host;
}
