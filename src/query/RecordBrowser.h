#pragma once

#include "query/FoundRecords.h"
#include "records/TestRecord.h"

#include <QString>
#include <memory>
#include <optional>

// Steps through the records of one lookup, one record read per step. The position is 1-based
// (RecordIndex) and 64-bit, so result sets of any size browse. Without records, or before any
// lookup, there is nothing to show and both steps are off.
class RecordBrowser {
public:
    // Takes the records of a new lookup and reads the first. Raises AppError when it cannot be
    // read; the browser then keeps the records it had.
    void show(std::unique_ptr<FoundRecords> found);

    qint64 count() const { return found_ ? found_->count() : 0; }
    // The records of the last lookup, read by position without moving the browser; none before
    // any lookup. Shared, so that whoever reads them past the next lookup (a printout) keeps
    // them alive.
    const std::shared_ptr<FoundRecords>& found() const { return found_; }
    qint64 RecordIndex() const { return RecordIndex_; }
    // The record shown, if any.
    const std::optional<TestRecord>& current() const { return current_; }
    // "第N条" while a record is shown.
    QString positionText() const;

    bool nextEnabled() const { return current_ && RecordIndex_ < count(); }
    bool previousEnabled() const { return current_ && RecordIndex_ > 1; }
    // A step that is not enabled does nothing; one whose record cannot be read raises AppError
    // and stays where it was.
    void CmdNext();
    void CmdPrevious();

private:
    void moveTo(qint64 index);

    std::shared_ptr<FoundRecords> found_;
    std::optional<TestRecord> current_;
    qint64 RecordIndex_ = 0;
};
