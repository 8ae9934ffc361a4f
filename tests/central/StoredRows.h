#pragma once

#include <QList>
#include <QString>
#include <map>
#include <optional>

// Records as an outside reader finds them, whatever holds them: each row's values in the record
// table's column order as text (integers and truth values as decimal digits, NULL as nothing),
// keyed by mainid.
using StoredValue = std::optional<QString>;
using StoredRow = QList<StoredValue>;
using StoredRows = std::map<QString, StoredRow>;
