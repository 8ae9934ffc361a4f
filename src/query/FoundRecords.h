#pragma once

#include "records/TestRecord.h"

#include <QStringList>
#include <QVariantList>
#include <QtGlobal>

// The records that one lookup found, in stored order, read one at a time by position.
class FoundRecords {
public:
    virtual ~FoundRecords() = default;

    // Fixed when the lookup ran; records stored since are found by the next lookup.
    virtual qint64 count() const = 0;
    // Position 0 to count() - 1. Raises AppError when the record cannot be read (deleted since,
    // or the source failed).
    virtual TestRecord read(qint64 position) = 0;

    // Every column of the records as the source names them, in stored order, and the values of
    // one record in that order: what an export of whole records writes. Raise AppError where the
    // source cannot list its columns.
    virtual QStringList columnNames() const;
    virtual QVariantList values(qint64 position);
};
