/*
 * Turns central seal-check results into the text tester-verify prints, and into the verdict behind
 * its exit status. text walks the stations in the order given, writing one line per station and
 * one block per chain through chain, plus a count of records without a seal. chain lists the
 * findings through finding, a gap at the end of the chain, head problems through headProblem, and
 * the records stored before sending began. intact follows the same per-station verdicts, but also
 * fails when no station has any chain.
 */
#include "CentralVerifyReport.h"

#include <algorithm>

namespace {
// Enough of a chain's name to tell a station's chains apart.
constexpr int kChainDigits = 12;

// The shared form of a record reference; an empty mainid shows as "(none)".
QString record(qint64 seq, const QString& mainid) {
    return QStringLiteral("seal %1, mainid %2")
        .arg(seq)
        .arg(mainid.isEmpty() ? QStringLiteral("(none)") : mainid);
}
} // namespace

QString CentralVerifyReport::text(const std::vector<CentralSealCheck::Station>& stations) {
    if (stations.empty()) {
        // An empty list gives this single line, and intact returns false for the same input.
        return QStringLiteral("central: no records\n");
    }
    QString text;
    for (const CentralSealCheck::Station& station : stations) {
        // A station with only unsealed records is reported as not sealed, with no chain lines.
        if (station.chains.empty()) {
            text += QStringLiteral("station %1: not sealed: none of its %2 records carries a "
                                   "seal\n")
                        .arg(station.name)
                        .arg(station.unsealed);
            continue;
        }
        text += QStringLiteral("station %1: %2\n")
                    .arg(station.name, station.intact() ? QStringLiteral("intact")
                                                        : QStringLiteral("NOT intact"));
        for (const CentralSealCheck::Chain& each : station.chains) {
            text += chain(each);
        }
        if (station.unsealed > 0) {
            text += QStringLiteral("  %1 records without a seal (sent by an older program) are "
                                   "not checked\n")
                        .arg(station.unsealed);
        }
    }
    return text;
}

bool CentralVerifyReport::intact(const std::vector<CentralSealCheck::Station>& stations) {
    // Returns false at the first station that is not intact. Otherwise it returns true only if
    // some station had a chain, so an empty list, or one holding only unsealed stations, does not
    // count as intact.
    bool anyChain = false;
    for (const CentralSealCheck::Station& station : stations) {
        anyChain = anyChain || !station.chains.empty();
        if (!station.intact()) {
            return false;
        }
    }
    return anyChain;
}

QString CentralVerifyReport::chain(const CentralSealCheck::Chain& chain) {
    // Keeps the first 12 characters, or the whole name if it is shorter.
    const QString name = chain.chain.left(kChainDigits);
    QString text;
    if (chain.intact()) {
        text =
            QStringLiteral("  chain %1: intact: %2 records sealed\n").arg(name).arg(chain.records);
    } else {
        text = QStringLiteral("  chain %1: NOT intact: %2 records checked\n")
                   .arg(name)
                   .arg(chain.records);
        for (const CentralSealCheck::Finding& found : chain.findings) {
            text += QStringLiteral("    ") + finding(found) + u'\n';
        }
        // A gap at the end of the chain is reported after the last seal and mainid that were
        // reached.
        if (chain.missingAtEnd > 0) {
            text += QStringLiteral("    missing: the last %1 sealed records, after %2\n")
                        .arg(chain.missingAtEnd)
                        .arg(record(chain.lastSeq, chain.lastMainid));
        }
        for (const CentralSealCheck::HeadProblem problem : chain.headProblems) {
            text += QStringLiteral("    head: ") + headProblem(problem) + u'\n';
        }
    }
    // Written whether or not the chain is intact.
    if (chain.notSent > 0) {
        text += QStringLiteral("    the first %1 sealed records were stored before the station "
                               "sent to this server\n")
                    .arg(chain.notSent);
    }
    return text;
}

QString CentralVerifyReport::finding(const CentralSealCheck::Finding& found) {
    using Kind = CentralSealCheck::Finding::Kind;
    switch (found.kind) {
    case Kind::Changed:
        return QStringLiteral("changed: ") + record(found.seq, found.mainid);
    case Kind::Missing:
        return QStringLiteral("missing: %1 sealed records from seal %2, after mainid %3")
            .arg(found.count)
            .arg(found.seq)
            .arg(found.mainid.isEmpty() ? QStringLiteral("(none)") : found.mainid);
    case Kind::Forked:
        return QStringLiteral("forked: %1 is a second record under a seal number already held "
                              "(the station's record file was put back to an earlier state)")
            .arg(record(found.seq, found.mainid));
    case Kind::Unsigned:
        return QStringLiteral("unsigned: %1 records from seal %2 are past the signed head")
            .arg(found.count)
            .arg(found.seq);
    }
    // Reached only for a value outside the listed kinds; it gives an empty line body.
    return {};
}

QString CentralVerifyReport::headProblem(CentralSealCheck::HeadProblem problem) {
    switch (problem) {
    case CentralSealCheck::HeadProblem::NoHead:
        return QStringLiteral("the server holds no signed head for this chain");
    case CentralSealCheck::HeadProblem::UnknownKey:
        return QStringLiteral("it is signed with a key the station never registered");
    case CentralSealCheck::HeadProblem::Signature:
        return QStringLiteral("its signature does not hold");
    case CentralSealCheck::HeadProblem::ChainEnd:
        return QStringLiteral("the chain does not end with the seal its signed head names");
    }
    return {};
}
