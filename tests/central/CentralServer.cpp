#include "CentralServer.h"

namespace {
const QString kDatabase = QStringLiteral("central");
} // namespace

CentralServer::CentralServer(const QString& station) {
    cluster_.psql(QStringLiteral("CREATE DATABASE central"));
    settings_.enabled = true;
    settings_.host = cluster_.host();
    settings_.port = QString::number(cluster_.port());
    settings_.database = kDatabase;
    settings_.user = cluster_.superuser();
    settings_.password = cluster_.superuserPassword();
    settings_.station = station;
    settings_.sslmode = QStringLiteral("disable");
}

QString CentralServer::query(const QString& sql) const {
    return cluster_.psql(sql, kDatabase);
}

QStringList CentralServer::keys() const {
    const QString rows =
        query(QStringLiteral("SELECT station || '|' || mainid FROM record ORDER BY 1"));
    return rows.isEmpty() ? QStringList() : rows.split(QLatin1Char('\n'));
}
