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
    // Rows of the central table as psql shows them, one a line.
    QString query(const QString& sql) const;
    // "station|mainid" of every row, sorted.
    QStringList keys() const;

private:
    PostgresCluster cluster_;
    CentralSettings settings_;
};
