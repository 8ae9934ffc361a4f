/*
 * Judges whether a stored item was tested by the record writer's rule.
 */
#include "query/StoredRecord.h"

#include "records/RecordWriter.h"

bool StoredRecord::Item::tested() const {
    return RecordWriter::testedAsStored(passed, output, measured);
}
