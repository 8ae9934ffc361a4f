#pragma once

#include <QByteArray>
#include <QString>

// The undo record of an in-place append: the workbook's bytes from the cut on, as they were,
// kept in a file beside the workbook until the new end of the workbook is on the disk. If the
// program dies in between, the next append finds the record and either keeps a complete new end
// or puts the old end back, so the workbook is never left torn.
class AppendJournal {
public:
    explicit AppendJournal(const QString& workbookPath);

    // On the disk when this returns.
    void save(qint64 cutAt, const QByteArray& oldEnd, quint32 headCrcBeforeCut);
    void clear();
    // Settles an append that did not finish. Raises FileAccess when the old end cannot be put
    // back.
    void recover();

    QString path() const { return path_; }

private:
    struct Saved {
        qint64 cutAt = 0;
        quint32 headCrc = 0;
        QByteArray oldEnd;
    };
    bool read(Saved& saved) const;
    bool newEndIsWhole(const Saved& saved) const;

    QString workbookPath_;
    QString path_;
};
