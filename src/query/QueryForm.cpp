#include "query/QueryForm.h"

QueryConditions QueryForm::conditions() const {
    QueryConditions conditions;
    if (Check[1]) {
        conditions.productNamePrefix = TXT[1];
    }
    if (Check[2]) {
        conditions.productType = TXT[2];
    }
    if (Check[3]) {
        conditions.productNo = TXT[3];
    }
    if (Check[4]) {
        conditions.productBarcode = TXT[4];
    }
    if (Check[5]) {
        conditions.testDates = {TXT[5], TXT[6].isEmpty() ? TXT[5] : TXT[6]};
    }
    if (Check[6]) {
        conditions.allPass = passEntry != kFailedEntry;
    }
    return conditions;
}
