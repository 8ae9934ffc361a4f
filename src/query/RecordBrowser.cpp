/*
 * Moves through found records one read at a time. Each step reads its record before changing any
 * state, so a read that raises leaves the browser as it was.
 */
#include "query/RecordBrowser.h"

void RecordBrowser::show(std::unique_ptr<FoundRecords> found) {
    std::optional<TestRecord> first;
    if (found->count() > 0) {
        first = found->read(0);
    }
    found_ = std::move(found);
    current_ = std::move(first);
    RecordIndex_ = current_ ? 1 : 0;
}

QString RecordBrowser::positionText() const {
    return current_ ? QStringLiteral("第%1条").arg(RecordIndex_) : QString();
}

void RecordBrowser::CmdNext() {
    if (nextEnabled()) {
        moveTo(RecordIndex_ + 1);
    }
}

void RecordBrowser::CmdPrevious() {
    if (previousEnabled()) {
        moveTo(RecordIndex_ - 1);
    }
}

void RecordBrowser::moveTo(qint64 index) {
    // Browser positions are 1-based and the source's are 0-based.
    current_ = found_->read(index - 1);
    RecordIndex_ = index;
}
