#pragma once

#include "platform/StationKey.h"

#include <QString>
#include <optional>

class PgConnection;

// The station's public key on the central server, which the heads of its seal chains are checked
// with: registered at the first contact, and left alone while it is the key the server holds. A
// different key (a new station key, or another machine sending under this station's name) is
// registered only once the station's operator has confirmed it; until then nothing is sent. The
// key it replaces stays on the server, so that what it signed can still be checked.
class StationKeyRegistration {
public:
    enum class Standing { Registered, Differs };

    // Raises PgError.
    static Standing ensure(PgConnection& connection, const QString& station,
                           const StationKey::PublicKey& key, bool changeConfirmed);
    // The key the server holds for `station` now; nothing before its first contact.
    static std::optional<StationKey::PublicKey> current(PgConnection& connection,
                                                        const QString& station);
    // What the operator is told, and asked, when the server holds another key.
    static QString differsText(const QString& station);
};
