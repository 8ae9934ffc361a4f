/*
 * Reads a board's INI settings file into a BoardConfig, checking each value and throwing an
 * AppError that names the file and the bad key on the first failure. Keys missing from the file
 * keep the fallbacks given here or the struct's own defaults. Settings that only work together,
 * the certificate with its key and the user with its verifier, are rejected when just one of the
 * two is set. The database section is always marked enabled and must name a host, a database and a
 * user.
 */
#include "board/BoardConfig.h"

#include "common/AppError.h"

#include <QFileInfo>
#include <QSettings>

namespace {
// Error number 0 with a message naming the file and the offending keys, shared by every check
// below.
AppError badValue(const QString& path, const QString& key) {
    return AppError(0, QStringLiteral("配置文件 %1 中 %2 的值无效").arg(path, key));
}
} // namespace

BoardConfig BoardConfig::load(const QString& path) {
    // An unreadable file is refused at once instead of being read as a file with no keys.
    if (!QFileInfo(path).isReadable()) {
        throw AppError(0, QStringLiteral("不能读取配置文件 %1").arg(path));
    }
    QSettings ini(path, QSettings::IniFormat);
    BoardConfig config;
    const QString listen = ini.value(QStringLiteral("http/listen")).toString().trimmed();
    if (!listen.isEmpty()) {
        const qsizetype colon = listen.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        const int port = listen.mid(colon + 1).toInt(&ok);
        if (colon <= 0 || !ok || port < 0 || port > 65535) {
            throw badValue(path, QStringLiteral("http/listen"));
        }
        config.listenAddress = listen.left(colon);
        config.listenPort = port;
    }
    config.certificateFile = ini.value(QStringLiteral("http/certificate")).toString().trimmed();
    config.keyFile = ini.value(QStringLiteral("http/key")).toString().trimmed();
    // Either both are set or neither is.
    if (config.certificateFile.isEmpty() != config.keyFile.isEmpty()) {
        throw badValue(path, QStringLiteral("http/certificate, http/key"));
    }
    config.loginUser = ini.value(QStringLiteral("http/user")).toString().trimmed();
    config.loginVerifier = ini.value(QStringLiteral("http/password_verifier")).toString().trimmed();
    if (config.loginUser.isEmpty() != config.loginVerifier.isEmpty()) {
        throw badValue(path, QStringLiteral("http/user, http/password_verifier"));
    }
    // A missing key gives the fallback. A key that is present but not an integer, or lies outside
    // [low, high], throws; for example, a status_every_ms of 50 is below 100.
    const auto number = [&](const QString& key, int fallback, int low, int high) {
        const QVariant value = ini.value(key);
        if (!value.isValid()) {
            return fallback;
        }
        bool ok = false;
        const int n = value.toString().trimmed().toInt(&ok);
        if (!ok || n < low || n > high) {
            throw badValue(path, key);
        }
        return n;
    };
    config.silentAfterSeconds = number(QStringLiteral("board/silent_after_seconds"), 60, 1, 86400);
    config.statusEveryMs = number(QStringLiteral("board/status_every_ms"), 2000, 100, 60000);
    config.maxPages = number(QStringLiteral("board/max_pages"), 100, 1, 1000);
    config.sealEveryMs = number(QStringLiteral("board/seal_every_ms"), 10000, 100, 3600000);
    config.sealWholeEverySeconds =
        number(QStringLiteral("board/seal_whole_every_seconds"), 600, 1, 604800);
    // Times must be HH:mm and strictly rising, so "06:00, 14:00, 22:00" passes, while "14:00,
    // 06:00" or a repeated time throws. An empty or missing list keeps the default shiftStarts.
    const QStringList shifts = ini.value(QStringLiteral("board/shift_starts")).toStringList();
    if (!shifts.isEmpty()) {
        config.shiftStarts.clear();
        for (const QString& start : shifts) {
            const QTime time = QTime::fromString(start.trimmed(), QStringLiteral("HH:mm"));
            if (!time.isValid() ||
                (!config.shiftStarts.isEmpty() && time <= config.shiftStarts.last())) {
                throw badValue(path, QStringLiteral("board/shift_starts"));
            }
            config.shiftStarts.append(time);
        }
    }
    CentralSettings& db = config.database;
    db.enabled = true;
    db.host = ini.value(QStringLiteral("database/host")).toString().trimmed();
    db.port =
        ini.value(QStringLiteral("database/port"), QStringLiteral("5432")).toString().trimmed();
    db.database = ini.value(QStringLiteral("database/database")).toString().trimmed();
    db.user = ini.value(QStringLiteral("database/user")).toString().trimmed();
    // Not trimmed, so spaces at either end stay part of the password.
    db.password = ini.value(QStringLiteral("database/password")).toString();
    db.sslmode = ini.value(QStringLiteral("database/sslmode"), QStringLiteral("verify-full"))
                     .toString()
                     .trimmed();
    db.caFile = ini.value(QStringLiteral("database/ca_file")).toString().trimmed();
    // sslmode defaults to verify-full and must match one of these four exactly, with the same
    // case.
    static const QStringList kModes = {QStringLiteral("disable"), QStringLiteral("require"),
                                       QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    if (!kModes.contains(db.sslmode)) {
        throw badValue(path, QStringLiteral("database/sslmode"));
    }
    if (db.host.isEmpty() || db.database.isEmpty() || db.user.isEmpty()) {
        throw badValue(path, QStringLiteral("database/host, database/database, database/user"));
    }
    return config;
}
