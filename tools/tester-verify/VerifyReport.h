#pragma once

#include "records/SealCheck.h"

#include <QString>
#include <optional>

// The text tester-verify prints for one checked file: "intact" with the figures, or every record
// that no longer matches its seal, by row id and mainid, and what is wrong with the head.
class VerifyReport {
public:
    static QString text(const QString& file, const SealCheck::Report& report, bool keyGiven);

private:
    static QString finding(const SealCheck::Finding& finding);
    static QString headProblem(SealCheck::HeadProblem problem, const SealCheck::Report& report);
    static QString record(qint64 row, const QString& mainid);
};
