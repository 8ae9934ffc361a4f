#pragma once

#include "records/SealHead.h"

#include <QString>
#include <optional>
#include <vector>

class Database;

// Recomputes a record file's seal chain and checks its head's signature, and names every record
// that no longer matches what was sealed: changed in place, removed, inserted without a seal, or
// moved to another row. A record's seal is checked against its predecessor's stored seal and
// against the one recomputed from the predecessor's row, so one changed record is named alone
// and its successor is not blamed for it.
class SealCheck {
public:
    struct Finding {
        enum class Kind {
            Changed,
            Removed,
            Inserted,
            Reordered,
            // Records removed together with their seals: `count` of them after `row` and before
            // `sealedRow` (0: at the end of the chain).
            Missing,
            // The record after such a gap, whose link to the chain cannot be checked.
            Unchecked,
        };
        Kind kind;
        // The row id the record has now; for a removed record, the one it was sealed at.
        qint64 row = 0;
        QString mainid;
        // Reordered: the row id the record was sealed at.
        qint64 sealedRow = 0;
        qint64 count = 1;
    };
    enum class HeadProblem {
        // The signature does not hold for the key the check used.
        Signature,
        // The head names another key than the one the check was given.
        OtherStation,
        // The chain ends elsewhere than the head says: seals were removed or added.
        ChainEnd,
        // The unsealed records before the chain are no longer as many as when it began.
        OlderRows,
    };
    struct Report {
        // False for a file whose records were never sealed: nothing to check.
        bool sealed = false;
        qint64 records = 0;
        SealHead head;
        QString firstMainid;
        std::vector<HeadProblem> headProblems;
        std::vector<Finding> findings;
        // The unsealed records before the chain, counted now.
        qint64 olderRows = 0;
        // The seals found in the chain.
        qint64 seals = 0;

        bool intact() const { return sealed && headProblems.empty() && findings.empty(); }
    };

    // Checks against `key`, or against the key the head names when none is given (which shows
    // that the file is consistent, not who wrote it). Raises AppError for a file that is not a
    // record file or cannot be read.
    static Report run(Database& database, const std::optional<StationKey::PublicKey>& key);

    // How one record stands, for the query window and the printed report.
    enum class Mark { Verified, Modified, Unsealed };
    // A damaged head marks every record Modified.
    static Mark markOf(Database& database, qint64 rowid);
    // "已验证", "被修改" or "无校验": what the query window and the printed report show.
    static QString markName(Mark mark);
};
