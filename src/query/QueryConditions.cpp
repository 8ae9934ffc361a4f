/*
 * A query is empty when none of its six conditions is set.
 */
#include "query/QueryConditions.h"

bool QueryConditions::isEmpty() const {
    return !productNamePrefix && !productType && !productNo && !productBarcode && !testDates &&
           !allPass;
}
