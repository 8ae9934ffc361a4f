/*
 * Sets up a fresh `central` database on a PostgresCluster and builds settings that reach it as the
 * cluster's superuser, without TLS, from one station. setUpFactory loads the administrator's SQL
 * file and then adds the station and reader roles. query and keys pass SQL through psql on that
 * database. The constructor creates the database before any of these methods runs.
 */
#include "CentralServer.h"

namespace {
const QString kDatabase = QStringLiteral("central");
} // namespace

CentralServer::CentralServer(const QString& station) {
    // Every later psql call here names kDatabase, so the database has to exist before
    // setUpFactory, query or keys can run.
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

bool CentralServer::setUpFactory() {
    if (!cluster_.psqlFile(QStringLiteral(CENTRAL_SQL_FILE), kDatabase)) {
        return false;
    }
    // The roles join central_station and central_reader, so this has to follow the file that
    // defines them. Its output is dropped, so a failure here does not change the return value.
    query(QStringLiteral("CREATE ROLE line1 LOGIN PASSWORD 'one' IN ROLE central_station; "
                         "CREATE ROLE line2 LOGIN PASSWORD 'two' IN ROLE central_station; "
                         "CREATE ROLE reader LOGIN PASSWORD 'read' IN ROLE central_reader; "
                         "INSERT INTO station_role (role_name, station) VALUES ('line1', '线1'), "
                         "('line2', '线2')"));
    return true;
}

QString CentralServer::query(const QString& sql) const {
    return cluster_.psql(sql, kDatabase);
}

QStringList CentralServer::keys() const {
    const QString rows =
        query(QStringLiteral("SELECT station || '|' || mainid FROM record ORDER BY 1"));
    // Empty output gives an empty list rather than one empty string. For example, "线1|A\n线1|B"
    // gives ["线1|A", "线1|B"].
    return rows.isEmpty() ? QStringList() : rows.split(QLatin1Char('\n'));
}
