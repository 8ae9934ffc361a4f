#pragma once

#include <QByteArray>
#include <QString>

class RawFile;

// The undo record of an in-place append: the workbook's bytes from the cut on, as they were,
// kept in a file beside the workbook until the new end of the workbook is on the disk. A write
// that fails puts them back at once; if the program dies in between, the next append finds the
// record and either keeps a complete new end or puts the old end back, so the workbook is never
// left torn. Only the holder of the workbook's lock uses it.
class AppendJournal {
public:
    explicit AppendJournal(const QString& workbookPath);

    // Keeps `workbook`'s bytes from `cutAt` on, and a checksum of the bytes in front of the cut by
    // which a later recovery knows the file it was made for. On the disk when this returns.
    void save(const RawFile& workbook, qint64 cutAt, quint32 headCrcBeforeCut);
    // The new end is on the disk: the record is no longer needed.
    void clear();
    // Puts back what `save` kept, after a write that failed, and clears the record. When even
    // that fails, the record stays for the next recovery.
    void undo(RawFile& workbook);
    // Settles an append that did not finish. A record that is damaged or made for another file
    // (the workbook was replaced since) is dropped. Raises FileAccess when the old end cannot be
    // put back; the record then stays.
    void recover();

    QString path() const { return path_; }

private:
    struct Saved {
        qint64 cutAt = 0;
        quint32 headCrc = 0;
        qint64 frontLength = 0;
        quint32 frontCrc = 0;
        QByteArray oldEnd;
    };
    bool read(Saved& saved) const;
    static bool madeFor(const RawFile& workbook, const Saved& saved);
    static bool newEndIsWhole(const RawFile& workbook, const Saved& saved);
    static void putBack(RawFile& workbook, const Saved& saved);

    QString workbookPath_;
    QString path_;
    Saved saved_;
};
