#pragma once

#include <QString>
#include <optional>
#include <vector>

class RecordHistory;
struct StoredTest;

// Brings the workbook beside a record file up to the file, which is the one that counts: the
// records the workbook misses are appended in the order they were stored, each once. Where the
// workbook stands is told by the tag of its last append, which names the record of its last row
// (its rowid and a digest of its `mainid`, so that a record file replaced since is noticed). A
// workbook another program saved carries no tag: its last row is looked up among the records
// instead, so that it is never given a row twice. Runs on the end-of-test worker.
class WorkbookCatchUp {
public:
    struct Result {
        // Rows appended, the newest record's included, and the number of the last of them.
        int appended = 0;
        quint32 lastRow = 0;
        // The workbook's last row is none of the file's records, so where it stands is unknown:
        // no older record was appended.
        bool unplaced = false;
    };
    // Records appended in one write.
    static constexpr int kChunk = 500;

    WorkbookCatchUp(QString recordFile, QString workbookPath, QString templatePath);

    // Appends every record the workbook misses. With `newest`, the file's last record is the one
    // just stored, and its row takes these cells, as its test gave them; when the record file
    // cannot be read back, or holds no record, that row is appended alone, untagged. Raises
    // AppError for a record file or a workbook that cannot be read or written; what was appended
    // before stays.
    Result run(const std::optional<std::vector<QString>>& newest = std::nullopt);

    // The tag of the row of `stored`; 0 (no tag) for a rowid too large to be named this way.
    static quint64 tagOf(const StoredTest& stored);

private:
    Result catchUp(RecordHistory& history, const std::optional<std::vector<QString>>& newest);
    // The rowid of the workbook's last record, 0 for a workbook without records; nothing when
    // its last row is none of the file's records.
    std::optional<qint64> position(RecordHistory& history, qint64 last) const;
    std::optional<qint64> lookUpLastRow(RecordHistory& history, qint64 last) const;
    int templateRows() const;

    QString recordFile_;
    QString workbookPath_;
    QString templatePath_;
};
