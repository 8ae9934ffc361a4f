#include "xlsx/AppendJournal.h"

#include "xlsx/LittleEndian.h"

#include "common/AppError.h"
#include "xlsx/AppendState.h"
#include "xlsx/Deflate.h"
#include "xlsx/FirstSheet.h"
#include "xlsx/RawFile.h"
#include "xlsx/ZipDirectory.h"

#include <QFile>
#include <QFileInfo>

namespace {
const QByteArray kMagic = "WBJ2";
// Magic, checksum of the rest, cut, head checksum, front length, front checksum.
constexpr int kHeaderSize = 4 + 4 + 8 + 4 + 4 + 4;
// The compressed bytes right in front of the cut differ between any two states of a sheet, and
// between our file and one that another program wrote in its place.
constexpr qint64 kFrontLength = 4096;
} // namespace

AppendJournal::AppendJournal(const QString& workbookPath)
    : workbookPath_(workbookPath), path_(workbookPath + QStringLiteral("-journal")) {}

void AppendJournal::save(const RawFile& workbook, qint64 cutAt, quint32 headCrcBeforeCut) {
    saved_.cutAt = cutAt;
    saved_.headCrc = headCrcBeforeCut;
    saved_.frontLength = std::min(cutAt, kFrontLength);
    saved_.frontCrc = Deflate::crc(workbook.readAt(cutAt - saved_.frontLength, saved_.frontLength));
    saved_.oldEnd = workbook.readAt(cutAt, workbook.size() - cutAt);

    QByteArray body;
    LittleEndian::put64(body, static_cast<quint64>(saved_.cutAt));
    LittleEndian::put32(body, saved_.headCrc);
    LittleEndian::put32(body, static_cast<quint32>(saved_.frontLength));
    LittleEndian::put32(body, saved_.frontCrc);
    body.append(saved_.oldEnd);
    QByteArray bytes = kMagic;
    LittleEndian::put32(bytes, Deflate::crc(body));
    bytes.append(body);
    try {
        // recover() has settled whatever had the name; what is left there now is no record of
        // ours, and the record is made afresh under it.
        clear();
        RawFile journal(path_, RawFile::Mode::CreateNew);
        journal.append(bytes);
        journal.sync();
        RawFile::syncFolder(QFileInfo(path_).absolutePath());
    } catch (const AppError&) {
        clear();
        throw;
    }
}

void AppendJournal::clear() {
    QFile::remove(path_);
}

void AppendJournal::undo(RawFile& workbook) {
    putBack(workbook, saved_);
    clear();
}

bool AppendJournal::read(Saved& saved) const {
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() < kHeaderSize || !bytes.startsWith(kMagic) ||
        Deflate::crc(QByteArrayView(bytes).sliced(8)) != LittleEndian::u32(bytes, 4)) {
        return false;
    }
    saved.cutAt = static_cast<qint64>(LittleEndian::u64(bytes, 8));
    saved.headCrc = LittleEndian::u32(bytes, 16);
    saved.frontLength = LittleEndian::u32(bytes, 20);
    saved.frontCrc = LittleEndian::u32(bytes, 24);
    saved.oldEnd = bytes.mid(kHeaderSize);
    return saved.cutAt >= 0 && saved.frontLength <= std::min(saved.cutAt, kFrontLength);
}

bool AppendJournal::madeFor(const RawFile& workbook, const Saved& saved) {
    try {
        return Deflate::crc(workbook.readAt(saved.cutAt - saved.frontLength, saved.frontLength)) ==
               saved.frontCrc;
    } catch (const AppError&) {
        return false;
    }
}

// The new end is whole when the archive's directory reads and the sheet's data from the cut on
// inflates to exactly what its checksum says.
bool AppendJournal::newEndIsWhole(const RawFile& workbook, const Saved& saved) {
    try {
        const ZipDirectory directory = ZipDirectory::read(workbook);
        const int index = directory.find(FirstSheet::memberName(workbook, directory));
        if (index < 0) {
            return false;
        }
        const ZipEntry& sheet = directory.entries[static_cast<size_t>(index)];
        const std::optional<AppendState> state = AppendState::find(sheet.extra);
        const qint64 dataEnd = ZipDirectory::dataOffset(workbook, sheet) + sheet.compressedSize;
        if (!state || dataEnd <= saved.cutAt) {
            return false;
        }
        const std::optional<QByteArray> text =
            Deflate::inflate(workbook.readAt(saved.cutAt, dataEnd - saved.cutAt));
        return text &&
               Deflate::crcCombine(saved.headCrc, Deflate::crc(*text), text->size()) == sheet.crc;
    } catch (const AppError&) {
        return false;
    }
}

void AppendJournal::putBack(RawFile& workbook, const Saved& saved) {
    workbook.writeAt(saved.cutAt, saved.oldEnd);
    workbook.truncate(saved.cutAt + saved.oldEnd.size());
    workbook.sync();
}

void AppendJournal::recover() {
    if (!QFile::exists(path_)) {
        return;
    }
    Saved saved;
    // A record that is not whole was cut short before the workbook was touched.
    if (read(saved)) {
        RawFile workbook(workbookPath_, RawFile::Mode::ReadWrite);
        if (madeFor(workbook, saved) && !newEndIsWhole(workbook, saved)) {
            putBack(workbook, saved);
        }
    }
    clear();
}
