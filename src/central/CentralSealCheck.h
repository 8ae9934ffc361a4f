#pragma once

#include "platform/StationKey.h"
#include "records/RecordSeal.h"

#include <QString>
#include <vector>

class PgConnection;
class PgResult;

// Checks the seal chains that the central database holds, per station and chain, from the server's
// rows alone: rebuilds each record's canonical form from its columns as the station built it from
// its record file, recomputes its seal from the seal before it, follows the chain by number and
// checks the newest head against the keys the station registered. The server itself computes
// nothing; this runs in whoever reads it (tester-verify, the quality board) with a read-only role.
class CentralSealCheck {
public:
    struct Finding {
        enum class Kind {
            // The record's columns, or its place, no longer give its seal, or it does not follow
            // the seal before it.
            Changed,
            // `count` sealed records the server should hold from `seq` on are not there.
            Missing,
            // A second record under a number the chain already has: the station's record file was
            // put back to an earlier state and written on from there.
            Forked,
            // A record numbered past the newest signed head: no signature covers it.
            Unsigned,
        };
        Kind kind;
        qint64 seq = 0;
        // The record; for Missing, the one before the gap (empty at the start).
        QString mainid;
        qint64 count = 1;
    };
    enum class HeadProblem {
        // Sealed records but no signed head.
        NoHead,
        // The head names a key the station never registered.
        UnknownKey,
        // The signature does not hold for the key it names.
        Signature,
        // The chain does not end with the seal the head names.
        ChainEnd,
    };

    // One chain as checked so far, and what a later check goes on from.
    struct Chain {
        QString station;
        QString chain;
        // Sealed records checked.
        qint64 records = 0;
        // Seals before the first the server holds: records stored before the station sent them.
        qint64 notSent = 0;
        std::vector<Finding> findings;
        // Of the last check: the head as the server holds it now.
        std::vector<HeadProblem> headProblems;
        qint64 missingAtEnd = 0;

        qint64 lastSeq = 0;
        qint64 lastId = 0;
        RecordSeal::Seal lastSeal{};
        qint64 lastRow = 0;
        QString lastMainid;
        bool lastChanged = false;

        bool intact() const {
            return findings.empty() && headProblems.empty() && missingAtEnd == 0;
        }
        // The records a quality engineer is told of: changed, missing, forked or unsigned.
        qint64 badRecords() const;
    };

    struct Station {
        QString name;
        std::vector<Chain> chains;
        // Records without a seal (stations of an older program): not checked, not tampered.
        qint64 unsealed = 0;

        bool intact() const;
    };

    // Every station (or only `station`) with its chains, each checked from its start. Raises
    // PgError.
    static std::vector<Station> run(PgConnection& connection, const QString& station = {});
    // The stations that hold records, with their unsealed counts and the names of their chains.
    static std::vector<Station> stations(PgConnection& connection, const QString& station = {});
    // The chains the server holds a signed head of, station by station: named, not yet checked.
    // Reads only the heads, so that a watch over many stations finds its chains cheaply.
    static std::vector<Chain> signedChains(PgConnection& connection);
    // Goes on with `chain` from where its last check ended: the records sealed since, and the
    // head again. Raises PgError.
    static void advance(PgConnection& connection, Chain& chain);

private:
    struct Row;
    static void walk(Chain& chain, const Row& row);
    static void checkHead(PgConnection& connection, Chain& chain);
    static std::vector<StationKey::PublicKey> registeredKeys(PgConnection& connection,
                                                             const QString& station);
    static std::string canonicalOf(const PgResult& result, int row, int first);
};
