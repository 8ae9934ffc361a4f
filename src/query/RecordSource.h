#pragma once

#include "query/FoundRecords.h"
#include "query/QueryConditions.h"

#include <QString>
#include <memory>

// Where the query window finds test records: a record database file, or later another store.
// The window knows nothing else of it.
class RecordSource {
public:
    virtual ~RecordSource() = default;

    // Connects to the records at `location`. Raises AppError; a source that failed to open is
    // closed, while records found before stay readable.
    virtual void open(const QString& location) = 0;
    virtual bool isOpen() const = 0;
    // Every record for empty conditions. Raises AppError when the source is closed or the lookup
    // fails.
    virtual std::unique_ptr<FoundRecords> find(const QueryConditions& conditions) = 0;

    // Whether open and find wait for a server: they then run off the window thread, one lookup
    // at a time, and must not share what they use with records found earlier.
    virtual bool waitsForNetwork() const { return false; }
};
