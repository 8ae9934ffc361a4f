/*
 * Keeps the undo record of an in-place workbook append in a file named after the workbook with
 * "-journal" added. save writes a header (magic, cut offset, head checksum, old-end length,
 * old-end checksum), then the old end, and syncs both the file and its folder; clear deletes the
 * file. recover reads the record back and asks newEndIsWhole whether the workbook's sheet data
 * from the cut on inflates to the checksum the archive holds. Only when it does not is the old end
 * written back at the cut. A missing journal makes recover do nothing.
 */
#include "records/AppendJournal.h"

#include "records/LittleEndian.h"

#include "common/AppError.h"
#include "records/AppendState.h"
#include "records/Deflate.h"
#include "records/FirstSheet.h"
#include "records/RawFile.h"
#include "records/ZipDirectory.h"

#include <QFile>
#include <QFileInfo>

namespace {
const QByteArray kMagic = "WBJ1";
// The magic takes 4 bytes, the cut offset 8, then three 4-byte values, 24 bytes in all, so read
// finds the fields at offsets 4, 12, 16 and 20.
constexpr int kHeaderSize = 4 + 8 + 4 + 4 + 4;

} // namespace

AppendJournal::AppendJournal(const QString& workbookPath)
    : workbookPath_(workbookPath), path_(workbookPath + QStringLiteral("-journal")) {}

void AppendJournal::save(qint64 cutAt, const QByteArray& oldEnd, quint32 headCrcBeforeCut) {
    QByteArray bytes = kMagic;
    LittleEndian::put64(bytes, static_cast<quint64>(cutAt));
    LittleEndian::put32(bytes, headCrcBeforeCut);
    LittleEndian::put32(bytes, static_cast<quint32>(oldEnd.size()));
    LittleEndian::put32(bytes, Deflate::crc(oldEnd));
    bytes.append(oldEnd);
    RawFile journal(path_, RawFile::Mode::CreateNew);
    journal.append(bytes);
    journal.sync();
    // Syncing the folder as well is meant to put the new file's entry on the disk, not only its
    // contents.
    RawFile::syncFolder(QFileInfo(path_).absolutePath());
}

void AppendJournal::clear() {
    QFile::remove(path_);
}

bool AppendJournal::read(Saved& saved) const {
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() < kHeaderSize || !bytes.startsWith(kMagic)) {
        return false;
    }
    saved.cutAt = static_cast<qint64>(LittleEndian::u64(bytes, 4));
    saved.headCrc = LittleEndian::u32(bytes, 12);
    const quint32 length = LittleEndian::u32(bytes, 16);
    const quint32 crc = LittleEndian::u32(bytes, 20);
    saved.oldEnd = bytes.mid(kHeaderSize);
    // The length and checksum together reject a journal whose tail was not all written; recover
    // then leaves the workbook as it is.
    return saved.oldEnd.size() == length && Deflate::crc(saved.oldEnd) == crc;
}

// The new end is whole when the archive's directory reads and the sheet's data from the cut on
// inflates to exactly what its checksum says.
bool AppendJournal::newEndIsWhole(const Saved& saved) const {
    try {
        const RawFile file(workbookPath_, RawFile::Mode::Read);
        const ZipDirectory directory = ZipDirectory::read(file);
        const int index = directory.find(FirstSheet::memberName(file, directory));
        const ZipEntry& sheet = directory.entries.at(static_cast<size_t>(index));
        const std::optional<AppendState> state = AppendState::find(sheet.extra);
        const qint64 dataEnd = ZipDirectory::dataOffset(file, sheet) + sheet.compressedSize;
        if (!state || dataEnd <= saved.cutAt) {
            return false;
        }
        const std::optional<QByteArray> text =
            Deflate::inflate(file.readAt(saved.cutAt, dataEnd - saved.cutAt));
        return text &&
               Deflate::crcCombine(saved.headCrc, Deflate::crc(*text), text->size()) == sheet.crc;
    } catch (const AppError&) {
        return false;
    }
}

void AppendJournal::recover() {
    if (!QFile::exists(path_)) {
        return;
    }
    Saved saved;
    // A record that is not whole was cut short before the workbook was touched.
    if (read(saved) && !newEndIsWhole(saved)) {
        RawFile workbook(workbookPath_, RawFile::Mode::ReadWrite);
        workbook.writeAt(saved.cutAt, saved.oldEnd);
        // Truncating at the restored end drops whatever the unfinished append wrote beyond it: a
        // cut at 1000 with a 200-byte old end leaves a 1200-byte file.
        workbook.truncate(saved.cutAt + saved.oldEnd.size());
        workbook.sync();
    }
    clear();
}
