/*
 * Checks each station's seal chains from the server's rows. stations() reads the station names,
 * unsealed counts and chain names in one grouped query. run() hands every chain, still in its zero
 * state, to advance(). advance() reads the chain's records in pages ordered by number and id,
 * turns each into a Row and feeds it to walk(), then calls checkHead(). walk() leaves the last
 * accepted record in the Chain, so a later advance() goes on from there.
 */
#include "central/CentralSealCheck.h"

#include "central/PgConnection.h"
#include "records/CanonicalRow.h"
#include "records/RecordColumns.h"
#include "records/SealHead.h"

#include <algorithm>

namespace {
// Records read at a time, so that a chain of a million records is never held whole.
constexpr int kPageRows = 5000;
// seal_seq, seal_row, seal_previous, seal and id come before the record's columns.
constexpr int kFirstRecordColumn = 5;

// Fails when the hex does not decode to exactly N bytes; `into` then keeps what it held, such as a
// Row's zero seal.
template <std::size_t N> bool fromHex(const QString& text, std::array<unsigned char, N>& into) {
    const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    if (bytes.size() != qsizetype(N)) {
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), into.begin());
    return true;
}
} // namespace

struct CentralSealCheck::Row {
    qint64 seq = 0;
    qint64 row = 0;
    qint64 id = 0;
    RecordSeal::Seal previous{};
    RecordSeal::Seal seal{};
    QString mainid;
    std::string canonical;
};

// Each finding counts `count` records, plus the records missing at the end: a Missing of 3 and one
// Changed with 2 missing at the end give 6.
qint64 CentralSealCheck::Chain::badRecords() const {
    qint64 bad = missingAtEnd;
    for (const Finding& finding : findings) {
        bad += finding.count;
    }
    return bad;
}

bool CentralSealCheck::Station::intact() const {
    return std::all_of(chains.begin(), chains.end(), [](const Chain& c) { return c.intact(); });
}

// The station's record file stores texts as texts, the item kinds as integers and the verdicts
// as the integers 0 and 1 (its declared types give them those storage classes); the server's
// columns of the same names carry the same values in its own types, so the same bytes come out.
std::string CentralSealCheck::canonicalOf(const PgResult& result, int row, int first) {
    // Takes the kRecordColumns columns from `first` on. The server gives a boolean as the text "t"
    // or "f", which becomes the integer 1 or 0 that the station stored.
    CanonicalRow columns;
    for (int column = first; column < first + RecordColumns::kRecordColumns; ++column) {
        if (result.isNull(row, column)) {
            columns.addNull();
        } else if (result.isBoolean(column)) {
            columns.addInteger(result.bytes(row, column) == "t" ? 1 : 0);
        } else if (result.isInteger(column)) {
            columns.addInteger(result.text(row, column).toLongLong());
        } else {
            columns.addText(result.bytes(row, column));
        }
    }
    return std::string(columns.bytes());
}

std::vector<CentralSealCheck::Station> CentralSealCheck::stations(PgConnection& connection,
                                                                  const QString& station) {
    // An empty `station` matches every station. Seal-less records are only counted, and each
    // distinct chain name is joined with commas. A station whose records are all unsealed yields
    // an empty text, and SkipEmptyParts turns that into no chains.
    const PgResult found = connection.exec(
        QStringLiteral("SELECT station, count(*) FILTER (WHERE seal IS NULL), "
                       "array_to_string(array_agg(DISTINCT seal_chain) FILTER (WHERE seal_chain "
                       "IS NOT NULL), ',') FROM record WHERE $1 = '' OR station = $1 "
                       "GROUP BY station ORDER BY station"),
        {station.toUtf8()});
    std::vector<Station> stations;
    for (int row = 0; row < found.rows(); ++row) {
        Station each;
        each.name = found.text(row, 0);
        each.unsealed = found.text(row, 1).toLongLong();
        const QString chains = found.text(row, 2);
        for (const QString& chain : chains.split(u',', Qt::SkipEmptyParts)) {
            Chain named;
            named.station = each.name;
            named.chain = chain;
            each.chains.push_back(std::move(named));
        }
        stations.push_back(std::move(each));
    }
    return stations;
}

std::vector<CentralSealCheck::Station> CentralSealCheck::run(PgConnection& connection,
                                                             const QString& station) {
    // Every Chain here starts with lastSeq and lastId at 0, so advance() checks it from its first
    // record.
    std::vector<Station> all = stations(connection, station);
    for (Station& each : all) {
        for (Chain& chain : each.chains) {
            advance(connection, chain);
        }
    }
    return all;
}

std::vector<CentralSealCheck::Chain> CentralSealCheck::signedChains(PgConnection& connection) {
    const PgResult found = connection.exec(
        QStringLiteral("SELECT station, chain FROM seal_head ORDER BY station, chain"));
    std::vector<Chain> chains;
    for (int row = 0; row < found.rows(); ++row) {
        Chain chain;
        chain.station = found.text(row, 0);
        chain.chain = found.text(row, 1);
        chains.push_back(std::move(chain));
    }
    return chains;
}

void CentralSealCheck::advance(PgConnection& connection, Chain& chain) {
    for (;;) {
        // Pages by the key (seal_seq, id) after the last row read. Two records under one number
        // come in id order, and a page break between them loses neither. The first page starts
        // after (0, 0).
        const PgResult page = connection.exec(
            QStringLiteral("SELECT seal_seq, seal_row, encode(seal_previous, 'hex'), "
                           "encode(seal, 'hex'), id, r.* FROM record r WHERE station = $1 AND "
                           "seal_chain = $2 AND (seal_seq, id) > ($3, $4) ORDER BY seal_seq, id "
                           "LIMIT %1")
                .arg(kPageRows),
            {chain.station.toUtf8(), chain.chain.toUtf8(), QByteArray::number(chain.lastSeq),
             QByteArray::number(chain.lastId)});
        for (int i = 0; i < page.rows(); ++i) {
            Row row;
            row.seq = page.text(i, 0).toLongLong();
            row.row = page.text(i, 1).toLongLong();
            row.id = page.text(i, 4).toLongLong();
            fromHex(page.text(i, 2), row.previous);
            fromHex(page.text(i, 3), row.seal);
            row.mainid = page.text(i, kFirstRecordColumn);
            row.canonical = canonicalOf(page, i, kFirstRecordColumn);
            walk(chain, row);
        }
        // A short page is the last one; when the last page is exactly full, one more query comes
        // back empty.
        if (page.rows() < kPageRows) {
            break;
        }
    }
    // Runs after every record has been walked, so lastSeq and lastSeal are the newest the server
    // holds.
    checkHead(connection, chain);
}

// A record is checked against its own stored seal and the seal stored before it; its link to the
// record before is checked only when that one is unchanged, so that one changed record is named
// alone.
void CentralSealCheck::walk(Chain& chain, const Row& row) {
    using Kind = Finding::Kind;
    // Set before the fork check, so the next page starts past a forked row too.
    chain.lastId = row.id;
    // A second record under the number just accepted is reported as Forked and is not checked
    // further. The chain's state stays on the first record of that number.
    if (chain.records > 0 && row.seq == chain.lastSeq) {
        chain.findings.push_back({Kind::Forked, row.seq, row.mainid, 1});
        return;
    }
    // The first record held gives the count of seals never sent: a chain whose first held record
    // is 4 has 3. After 7, a record numbered 10 reports Missing from 8 with a count of 2.
    if (chain.records == 0) {
        chain.notSent = row.seq - 1;
    } else if (row.seq > chain.lastSeq + 1) {
        chain.findings.push_back(
            {Kind::Missing, chain.lastSeq + 1, chain.lastMainid, row.seq - chain.lastSeq - 1});
    }
    const bool sealHolds = RecordSeal::of(row.previous, row.row, row.canonical) == row.seal;
    // Record 1 must follow the zero seal. A later record is held to the seal before it only when
    // that record directly precedes it and was not itself changed. After a gap, or on the first
    // record held, the link is accepted as it stands.
    const bool follows = row.seq == 1 ? row.previous == RecordSeal::Seal{}
                                      : chain.records == 0 || row.seq != chain.lastSeq + 1 ||
                                            chain.lastChanged || row.previous == chain.lastSeal;
    const bool changed = !sealHolds || !follows;
    if (changed) {
        chain.findings.push_back({Kind::Changed, row.seq, row.mainid, 1});
    }
    // Only records that are not forks move the chain on, and a changed record still does.
    ++chain.records;
    chain.lastSeq = row.seq;
    chain.lastSeal = row.seal;
    chain.lastRow = row.row;
    chain.lastMainid = row.mainid;
    chain.lastChanged = changed;
}

// The head is read again on every advance. Its problems, missingAtEnd and the Unsigned findings
// are cleared first, so that repeated checks do not pile them up.
void CentralSealCheck::checkHead(PgConnection& connection, Chain& chain) {
    chain.headProblems.clear();
    chain.missingAtEnd = 0;
    std::erase_if(chain.findings,
                  [](const Finding& finding) { return finding.kind == Finding::Kind::Unsigned; });
    const PgResult found = connection.exec(
        QStringLiteral("SELECT encode(station_key, 'hex'), first_row, older_rows, sealed, "
                       "last_row, encode(last_seal, 'hex'), encode(signature, 'hex') FROM "
                       "seal_head WHERE station = $1 AND chain = $2"),
        {chain.station.toUtf8(), chain.chain.toUtf8()});
    SealHead head;
    // A head that is absent, or whose key, seal or signature does not decode to its full size,
    // counts as no head.
    if (found.rows() == 0 || !fromHex(found.text(0, 0), head.station) ||
        !fromHex(found.text(0, 5), head.lastSeal) || !fromHex(found.text(0, 6), head.signature)) {
        chain.headProblems.push_back(HeadProblem::NoHead);
        return;
    }
    head.firstRow = found.text(0, 1).toLongLong();
    head.olderRows = found.text(0, 2).toLongLong();
    head.sealed = found.text(0, 3).toLongLong();
    head.lastRow = found.text(0, 4).toLongLong();
    const std::vector<StationKey::PublicKey> keys = registeredKeys(connection, chain.station);
    // The signature is tested only against a key the station registered.
    if (std::find(keys.begin(), keys.end(), head.station) == keys.end()) {
        chain.headProblems.push_back(HeadProblem::UnknownKey);
    } else if (!head.signatureHolds(head.station)) {
        chain.headProblems.push_back(HeadProblem::Signature);
    }
    // Head sealed 12 with records read to 10: 2 are missing at the end. Sealed 8 with records to
    // 10: records 9 and 10 are Unsigned. With equal numbers, the head's last seal and row must
    // match the last record's.
    if (head.sealed > chain.lastSeq) {
        chain.missingAtEnd = head.sealed - chain.lastSeq;
    } else if (head.sealed < chain.lastSeq) {
        chain.findings.push_back({Finding::Kind::Unsigned, head.sealed + 1, chain.lastMainid,
                                  chain.lastSeq - head.sealed});
    } else if (head.lastSeal != chain.lastSeal || head.lastRow != chain.lastRow) {
        chain.headProblems.push_back(HeadProblem::ChainEnd);
    }
}

std::vector<StationKey::PublicKey> CentralSealCheck::registeredKeys(PgConnection& connection,
                                                                    const QString& station) {
    const PgResult found = connection.exec(
        QStringLiteral("SELECT encode(public_key, 'hex') FROM station_key WHERE station = $1"),
        {station.toUtf8()});
    std::vector<StationKey::PublicKey> keys;
    // A stored key that StationKey::fromText cannot read is left out and so matches no head.
    for (int row = 0; row < found.rows(); ++row) {
        StationKey::PublicKey key{};
        if (StationKey::fromText(found.text(row, 0), key)) {
            keys.push_back(key);
        }
    }
    return keys;
}
