#pragma once

#include "central/CentralSettings.h"
#include "support/PostgresCluster.h"

#include <QString>

// A fresh database on a real cluster for one test, and the settings that reach it as the
// cluster's superuser (who may create the schema) from the given station.
class CentralServer {
public:
    explicit CentralServer(const QString& station = QStringLiteral("线1"));

    PostgresCluster& cluster() { return cluster_; }
    const CentralSettings& settings() const { return settings_; }
    // The factory's set-up as the README gives it: the administrator's file, the roles of
    // stations 线1 (line1, password "one") and 线2 (line2, "two"), and a reader (reader, "read").
    // False when psql could not run the file.
    bool setUpFactory();
    // Rows of the central table as psql shows them, one a line.
    QString query(const QString& sql) const;
    // "station|mainid" of every row, sorted.
    QStringList keys() const;

private:
    PostgresCluster cluster_;
    CentralSettings settings_;
};
