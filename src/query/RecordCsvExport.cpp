/*
 * Streams one lookup's records to CSV through a CsvWriter: first a header row of the source's
 * column names, then one row per record with each value turned to text.
 */
#include "query/RecordCsvExport.h"

#include "query/CsvWriter.h"
#include "query/FoundRecords.h"

namespace {
// As the file stores it: a verdict is 1 or 0, as in every other tool that reads the file.
QString text(const QVariant& value) {
    if (value.isNull()) {
        return {};
    }
    // A bool's own toString gives "true" or "false", so it is mapped here to the stored 1 or 0.
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    }
    return value.toString();
}
} // namespace

qint64 RecordCsvExport::write(FoundRecords& found, QIODevice& out,
                              const std::function<bool(qint64 written)>& goOn) {
    const QStringList names = found.columnNames();
    CsvWriter csv(out);
    for (const QString& name : names) {
        csv.field(name);
    }
    csv.endRow();
    // count() is fixed when the lookup runs, so asking it on each pass gives the same bound.
    for (qint64 position = 0; position < found.count(); ++position) {
        if (goOn && !goOn(position)) {
            return position;
        }
        for (const QVariant& value : found.values(position)) {
            csv.field(text(value));
        }
        csv.endRow();
    }
    csv.finish();
    return found.count();
}
