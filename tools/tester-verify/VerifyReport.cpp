/*
 * Formats the seal check of a local record file as text. text writes one headline: not sealed; or
 * intact, with the seal count, the first record and the station fingerprint; or NOT intact,
 * followed by a line per finding and per head problem. It then adds the count of older unsealed
 * rows and, when no key was given, a note that the file's own key was used. finding, headProblem
 * and record each render a single line, and record is the shared "row id, mainid" form.
 */
#include "VerifyReport.h"

QString VerifyReport::text(const QString& file, const SealCheck::Report& report, bool keyGiven) {
    // An unsealed file returns at once, with neither the older-rows line nor the key note.
    if (!report.sealed) {
        return QStringLiteral("%1: not sealed: none of its %2 records carries a seal\n")
            .arg(file)
            .arg(report.records);
    }
    // The fingerprint of the station named in the signed head, used both in the intact line and in
    // the no-key note.
    const QString station = StationKey::fingerprint(report.head.station);
    QString text;
    if (report.intact()) {
        text = QStringLiteral("%1: intact: %2 records sealed from %3, signed by station %4\n")
                   .arg(file)
                   .arg(report.seals)
                   .arg(record(report.head.firstRow, report.firstMainid), station);
    } else {
        text = QStringLiteral("%1: NOT intact\n").arg(file);
        for (const SealCheck::Finding& found : report.findings) {
            text += QStringLiteral("  ") + finding(found) + u'\n';
        }
        for (const SealCheck::HeadProblem problem : report.headProblems) {
            text += QStringLiteral("  head: ") + headProblem(problem, report) + u'\n';
        }
    }
    // Added whether or not the file is intact.
    if (report.olderRows > 0) {
        text += QStringLiteral("  %1 older records before row id %2 are not sealed\n")
                    .arg(report.olderRows)
                    .arg(report.head.firstRow);
    }
    // Without --key the file's own named key was used, so the report can show consistency but not
    // where the file came from.
    if (!keyGiven) {
        text += QStringLiteral("  note: checked with the key the file names (%1); this shows the "
                               "file is consistent, not which station wrote it: give --key to "
                               "check its origin\n")
                    .arg(station);
    }
    return text;
}

QString VerifyReport::finding(const SealCheck::Finding& found) {
    using Kind = SealCheck::Finding::Kind;
    switch (found.kind) {
    case Kind::Changed:
        return QStringLiteral("changed: ") + record(found.row, found.mainid);
    case Kind::Removed:
        return QStringLiteral("removed: ") + record(found.row, found.mainid);
    case Kind::Inserted:
        return QStringLiteral("inserted: ") + record(found.row, found.mainid);
    case Kind::Reordered:
        return QStringLiteral("reordered: %1, sealed at row id %2")
            .arg(record(found.row, found.mainid))
            .arg(found.sealedRow);
    case Kind::Missing:
        // A sealedRow of 0 means the gap runs to the end of the chain, after row; otherwise row
        // and sealedRow bound the gap. For example, count 3, row 40 and sealedRow 44 read "3
        // records between row id 40 and row id 44".
        return found.sealedRow == 0
                   ? QStringLiteral("removed with their seals: the last %1 sealed records, after "
                                    "row id %2")
                         .arg(found.count)
                         .arg(found.row)
                   : QStringLiteral("removed with their seals: %1 records between row id %2 and "
                                    "row id %3")
                         .arg(found.count)
                         .arg(found.row)
                         .arg(found.sealedRow);
    case Kind::Unchecked:
        return QStringLiteral("unchecked: %1 follows removed seals")
            .arg(record(found.row, found.mainid));
    }
    return {};
}

QString VerifyReport::headProblem(SealCheck::HeadProblem problem, const SealCheck::Report& report) {
    switch (problem) {
    case SealCheck::HeadProblem::Signature:
        return QStringLiteral("its signature does not hold");
    case SealCheck::HeadProblem::OtherStation:
        return QStringLiteral("it names station %1, not the key given")
            .arg(StationKey::fingerprint(report.head.station));
    case SealCheck::HeadProblem::ChainEnd:
        return QStringLiteral("the chain does not end with the seal its signed head names (seals "
                              "rewritten)");
    // Compares the unsealed count recorded in the signed head with the count now; for example, "5
    // unsealed records stood before row id 100 when sealing began; now 3".
    case SealCheck::HeadProblem::OlderRows:
        return QStringLiteral("%1 unsealed records stood before row id %2 when sealing began; "
                              "now %3")
            .arg(report.head.olderRows)
            .arg(report.head.firstRow)
            .arg(report.olderRows);
    }
    return {};
}

QString VerifyReport::record(qint64 row, const QString& mainid) {
    // An empty mainid shows as "(none)", as in the central report.
    return QStringLiteral("row id %1, mainid %2")
        .arg(row)
        .arg(mainid.isEmpty() ? QStringLiteral("(none)") : mainid);
}
