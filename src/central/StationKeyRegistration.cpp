/*
 * Keeps the station's keys in station_key as rows that are only ever added. The row with the
 * highest id is the key the server holds, so a confirmed change inserts a new row and leaves the
 * old ones in place.
 */
#include "central/StationKeyRegistration.h"

#include "central/PgConnection.h"

#include <QByteArray>

namespace {
// Builds bytea's hex input form for the $2::bytea cast: "\x" followed by two hex digits per byte,
// so the bytes 0x01 0xAB become "\x01ab".
QByteArray bytea(const StationKey::PublicKey& key) {
    return "\\x" +
           QByteArray(reinterpret_cast<const char*>(key.data()), qsizetype(key.size())).toHex();
}
} // namespace

StationKeyRegistration::Standing StationKeyRegistration::ensure(PgConnection& connection,
                                                                const QString& station,
                                                                const StationKey::PublicKey& key,
                                                                bool changeConfirmed) {
    const std::optional<StationKey::PublicKey> held = current(connection, station);
    // The optional equals the key only when a key is held and matches it. When no key is held
    // (first contact), the key is inserted without confirmation.
    if (held == key) {
        return Standing::Registered;
    }
    if (held && !changeConfirmed) {
        return Standing::Differs;
    }
    connection.exec(QStringLiteral("INSERT INTO station_key (station, public_key) VALUES ($1, "
                                   "$2::bytea)"),
                    {station.toUtf8(), bytea(key)});
    return Standing::Registered;
}

std::optional<StationKey::PublicKey> StationKeyRegistration::current(PgConnection& connection,
                                                                     const QString& station) {
    const PgResult found = connection.exec(
        QStringLiteral("SELECT encode(public_key, 'hex') FROM station_key WHERE station = $1 "
                       "ORDER BY id DESC LIMIT 1"),
        {station.toUtf8()});
    StationKey::PublicKey key{};
    // A stored key that fromText cannot read counts as none, so ensure then registers the
    // station's key as it does at first contact.
    if (found.rows() == 0 || !StationKey::fromText(found.text(0, 0), key)) {
        return std::nullopt;
    }
    return key;
}

// Both %1 places are filled with the station name by the single arg call.
QString StationKeyRegistration::differsText(const QString& station) {
    return QStringLiteral(
               "中心数据库里登记的工位“%1”的签名公钥与本机的不同：可能是本机换了密钥，也可能是"
               "另一台电脑在用这个工位名发送。为安全起见，本机已暂停向中心数据库发送，测试记录"
               "照常保存，并留在发件箱里。\n\n确认这台电脑就是工位“%1”、要登记本机的新公钥吗？"
               "（旧公钥仍保留在服务器上，以前的记录照样能校验。）")
        .arg(station);
}
