#pragma once

#include <QString>

// What a failed connection to the central database comes to, in a short line of Chinese for the
// operator: the server library speaks English and at length, and its whole answer stays
// available apart.
class CentralErrorSummary {
public:
    static QString of(const QString& description);
};
