/*
 * Compares the schema version stored in the central database with kVersion. A newer one is
 * refused, and an older or missing one is brought up by running the schema script and storing the
 * version.
 */
#include "central/CentralSchema.h"

#include "central/CentralSchemaScript.h"
#include "central/PgConnection.h"
#include "central/PgError.h"

void CentralSchema::ensure(PgConnection& connection) {
    const int version = storedVersion(connection);
    if (version > kVersion) {
        throw PgError(PgError::kStatementFailed,
                      QStringLiteral("中心数据库的结构版本 %1 比本程序（%2）新，请更新本程序。")
                          .arg(version)
                          .arg(kVersion));
    }
    if (version < kVersion) {
        create(connection);
    }
}

// 0 when the database has no schema of ours yet.
int CentralSchema::storedVersion(PgConnection& connection) {
    const PgResult found =
        connection.exec(QStringLiteral("SELECT to_regclass('schema_version') IS NOT NULL"));
    if (found.text(0, 0) != QLatin1String("t")) {
        return 0;
    }
    const PgResult version =
        connection.exec(QStringLiteral("SELECT coalesce(max(version), 0) FROM schema_version"));
    return version.text(0, 0).toInt();
}

// The script only adds what is missing, so it also brings an older schema up to this version.
void CentralSchema::create(PgConnection& connection) {
    try {
        connection.run(CentralSchemaScript::text());
        // This runs only after the whole script has succeeded, so a failed script leaves the
        // stored version as it was.
        connection.exec(QStringLiteral("UPDATE schema_version SET version = $1"),
                        {QByteArray::number(kVersion)});
    } catch (const PgError& error) {
        // ROLLBACK ends any transaction the failed script left open.
        connection.run(QStringLiteral("ROLLBACK"));
        // A permission failure is reported as a missing table the user may not create, keeping the
        // server's SQL state.
        if (error.permissionDenied()) {
            throw PgError(PgError::kStatementFailed,
                          QStringLiteral("中心数据库还没有记录表，当前用户无权建立。请数据库管理员"
                                         "用 central.sql 建立后再连接。"),
                          error.sqlState());
        }
        throw;
    }
}
