#pragma once

#include "central/CentralSealCheck.h"

#include <QString>
#include <vector>

// The text tester-verify prints for the central database: per station and chain, "intact" with
// its count, or every record changed, missing, forked or unsigned by seal number and mainid, and
// what is wrong with the chain's head; records without a seal are counted apart.
class CentralVerifyReport {
public:
    static QString text(const std::vector<CentralSealCheck::Station>& stations);
    // Intact when every chain is and at least one was found.
    static bool intact(const std::vector<CentralSealCheck::Station>& stations);

private:
    static QString chain(const CentralSealCheck::Chain& chain);
    static QString finding(const CentralSealCheck::Finding& finding);
    static QString headProblem(CentralSealCheck::HeadProblem problem);
};
