/*
 * Appends rows of text cells to the first worksheet of a ZIP-packed workbook by rewriting only the
 * end of the archive. appendRows takes the lock, copies the template when there is no workbook,
 * settles a journaled unfinished append, and tries appendInPlace. When the sheet's entry has no
 * AppendState, or the entry no longer matches it, rewriteForAppend copies the archive once. In the
 * new copy the sheet is the last member, stored as a deflated head followed by a separately
 * deflated tail, and the append is then tried again. appendInPlace reads only the compressed tail,
 * puts the new row XML between head and tail, and writes a new data descriptor and central
 * directory under an AppendJournal. lastTag and readRows read the same layout without writing.
 */
#include "xlsx/Workbook.h"

#include "common/AppError.h"
#include "xlsx/AppendJournal.h"
#include "xlsx/AppendState.h"
#include "xlsx/Deflate.h"
#include "xlsx/DeflateWriter.h"
#include "xlsx/EntryReader.h"
#include "xlsx/FileLock.h"
#include "xlsx/FirstSheet.h"
#include "xlsx/FormattedRow.h"
#include "xlsx/RawFile.h"
#include "xlsx/SheetRow.h"
#include "xlsx/SheetRows.h"
#include "xlsx/SheetScanner.h"
#include "xlsx/ZipDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <limits>
#include <numeric>

namespace {
// Members other than the sheet are copied in pieces of this size, so a large member is never held
// in memory whole.
constexpr qint64 kCopyChunk = 1 << 20;
// The ceiling of every 32-bit ZIP field. ZipDirectory refuses ZIP64 archives, so no size or offset
// may go past it.
constexpr qint64 kLargest = std::numeric_limits<quint32>::max();

AppError tooLarge(const QString& path) {
    return AppError(ErrorNumber::FileAccess, QStringLiteral("工作簿“%1”已满。").arg(path));
}

// Narrows a size or offset for a 32-bit ZIP field. A negative value, or one above kLargest, raises
// the workbook-full error instead of wrapping: 4294967295 passes and 4294967296 throws.
quint32 checked32(qint64 value, const QString& path) {
    if (value < 0 || value > kLargest) {
        throw tooLarge(path);
    }
    return static_cast<quint32>(value);
}

// The new file is built in the same folder so that replaceWith can rename it over the old one.
// Callers remove any leftover first, because it is opened with CreateNew.
QString newFileBeside(const QString& path) {
    return path + QStringLiteral(".new");
}

// When the rename fails, the new file is removed and the old workbook stays as it was. After a
// successful rename the folder is synced, so the rename itself reaches the disk.
void replaceWith(const QString& newFile, const QString& path) {
    if (!RawFile::renameOver(newFile, path)) {
        QFile::remove(newFile);
        throw AppError(ErrorNumber::FileAccess, QStringLiteral("不能写入文件“%1”。").arg(path));
    }
    RawFile::syncFolder(QFileInfo(path).absolutePath());
}

// Hands `sink` the part of `piece` (which starts at `position` in the whole text) that lies in
// [from, to).
void copyRange(QByteArrayView piece, qint64 position, qint64 from, qint64 to,
               const std::function<void(QByteArrayView)>& sink) {
    // Clips [from, to) to the bytes this piece covers. A 100-byte piece at position 200 with range
    // [250, 1000) hands on piece bytes 50 to 99. A range that misses the piece hands on nothing,
    // so callers can offer every piece to every range.
    const qint64 start = std::max(from, position);
    const qint64 end = std::min(to, position + piece.size());
    if (start < end) {
        sink(piece.sliced(start - position, end - start));
    }
}

// The sheet's data is at the end of the archive, right before its data descriptor and the
// central directory, and its state still describes it.
bool appendable(const RawFile& file, const ZipDirectory& directory, const ZipEntry& sheet,
                const AppendState& state, qint64 dataStart) {
    // All of these must hold before appendInPlace may write over the tail. The member must be
    // deflated so that segments can be joined. It must carry a data descriptor so that its local
    // header never needs rewriting. A full 16-byte descriptor must end exactly where the central
    // directory starts, so nothing follows the sheet. Head plus tail must give the entry's sizes,
    // and the combined CRC must give the entry's CRC.
    const qint64 dataEnd = dataStart + sheet.compressedSize;
    return sheet.method == ZipEntry::kDeflated &&
           (sheet.flags & ZipEntry::kDataDescriptorFlag) != 0 &&
           dataEnd + ZipDirectory::kDataDescriptorSize == directory.offset &&
           qint64(state.headCompressed) + state.tailCompressed == sheet.compressedSize &&
           qint64(state.headSize) + state.tailSize == sheet.uncompressedSize &&
           Deflate::crcCombine(state.headCrc, state.tailCrc, state.tailSize) == sheet.crc &&
           ZipDirectory::dataDescriptorLength(file, sheet, dataEnd) ==
               ZipDirectory::kDataDescriptorSize;
}

// New rows' XML and the sheet's tail text behind them. A row at the front of the tail that only
// carries formatting and has the next row's number is taken out of the tail and filled, so that
// no number appears twice.
struct NewRow {
    // Row XML to be deflated in front of the tail.
    QByteArray xml;
    // The tail as it must follow the new rows, shorter when a formatted row was taken from its
    // front.
    QByteArray tailText;
    // True when tailText differs from the tail that was read, so the tail has to be compressed
    // again instead of reused.
    bool tailChanged = false;
};

// A tail that begins with a formatting-only row without a number, or numbered `number`, gives up
// that row: the row is filled with the new cells in its cell style, and the tail is cut after it.
// Otherwise a plain row is built and the tail is left alone. For example, with number 5 a leading
// row r=5 is filled, while a leading row r=9 stays in the tail.
NewRow newRow(const QByteArray& tailText, quint32 number, const std::vector<QString>& cells,
              const QByteArray& prefix) {
    const std::optional<FormattedRow> formatted = FormattedRow::first(tailText);
    if (formatted && formatted->number().value_or(number) == number) {
        const QByteArray cellsXml =
            SheetRow::cellsXml(number, cells, prefix, formatted->cellStyle());
        return {formatted->filledAs(number, cellsXml), tailText.mid(formatted->end()), true};
    }
    return {SheetRow::xml(number, cells, prefix), tailText, false};
}

// Rows numbered on from `first`, each taking the formatted row in front of the tail as one row
// alone would.
NewRow newRows(const QByteArray& tailText, quint32 first,
               const std::vector<std::vector<QString>>& rows, const QByteArray& prefix) {
    // Each row sees the tail the row before it left. Rows 5 and 6 therefore fill leading formatted
    // rows 5 and 6 in turn, and tailChanged stays true once any row took one.
    NewRow all{QByteArray(), tailText, false};
    quint32 number = first;
    for (const std::vector<QString>& cells : rows) {
        NewRow next = newRow(all.tailText, number++, cells, prefix);
        all.xml += next.xml;
        all.tailText = std::move(next.tailText);
        all.tailChanged = all.tailChanged || next.tailChanged;
    }
    return all;
}
} // namespace

QString Workbook::pathBeside(const QString& filePath) {
    // nameStart is one past the last '/' (0 when there is none). A dot before it belongs to a
    // folder: in a.b/data the dot is at 1 and nameStart is 4, so the whole path is kept.
    const qsizetype nameStart = filePath.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = filePath.lastIndexOf(QLatin1Char('.'));
    return (dot >= nameStart ? filePath.left(dot) : filePath) + QStringLiteral(".xlsx");
}

bool Workbook::openElsewhere(const QString& workbookPath) {
    const QFileInfo workbook(workbookPath);
    const QString name = workbook.fileName();
    const QDir folder = workbook.dir();
    return QFileInfo::exists(
               folder.filePath(QStringLiteral(".~lock.") + name + QLatin1Char('#'))) ||
           QFileInfo::exists(folder.filePath(QStringLiteral("~$") + name));
}

// One row as a one-row batch with tag 0, so lastTag reports nothing after it.
quint32 Workbook::appendRow(const QString& workbookPath, const QString& templatePath,
                            const std::vector<QString>& cells) {
    return appendRows(workbookPath, templatePath, {cells}, 0);
}

quint32 Workbook::appendRows(const QString& workbookPath, const QString& templatePath,
                             const std::vector<std::vector<QString>>& rows, quint64 tag) {
    // The lock comes before the existence check, so two writers cannot both copy the template.
    // Recovery then runs before any read of the archive's end.
    const FileLock lock(workbookPath);
    if (!QFileInfo::exists(workbookPath)) {
        copyTemplate(templatePath, workbookPath);
    }
    AppendJournal(workbookPath).recover();
    {
        // This file is closed at the end of the block, before rewriteForAppend replaces the
        // workbook by rename. It is opened again afterwards.
        RawFile file(workbookPath, RawFile::Mode::ReadWrite);
        if (const std::optional<quint32> row = appendInPlace(file, rows, tag)) {
            return *row;
        }
    }
    // Reached when the sheet is not yet in appendable form. If the second try after the rewrite
    // also gives nothing, FileAccess is raised.
    rewriteForAppend(workbookPath);
    RawFile file(workbookPath, RawFile::Mode::ReadWrite);
    if (const std::optional<quint32> row = appendInPlace(file, rows, tag)) {
        return *row;
    }
    throw AppError(ErrorNumber::FileAccess,
                   QStringLiteral("工作簿“%1”无法追加新行。").arg(workbookPath));
}

std::optional<quint64> Workbook::lastTag(const QString& workbookPath) {
    // The same lock and recovery as appendRows, so the tag is read from a settled end.
    const FileLock lock(workbookPath);
    if (!QFileInfo::exists(workbookPath)) {
        return std::nullopt;
    }
    AppendJournal(workbookPath).recover();
    const RawFile file(workbookPath, RawFile::Mode::Read);
    const ZipDirectory directory = ZipDirectory::read(file);
    const int index = directory.find(FirstSheet::memberName(file, directory));
    if (index < 0) {
        return std::nullopt;
    }
    const ZipEntry& sheet = directory.entries[static_cast<size_t>(index)];
    const std::optional<AppendState> found = AppendState::find(sheet.extra);
    if (!found || found->rowTag == 0 ||
        !appendable(file, directory, sheet, *found, ZipDirectory::dataOffset(file, sheet))) {
        return std::nullopt;
    }
    return found->rowTag;
}

SheetRows::Rows Workbook::readRows(const QString& workbookPath) {
    const RawFile file(workbookPath, RawFile::Mode::Read);
    const ZipDirectory directory = ZipDirectory::read(file);
    const int sheet = directory.find(FirstSheet::memberName(file, directory));
    if (sheet < 0) {
        throw AppError(ErrorNumber::FileAccess,
                       QStringLiteral("工作簿“%1”找不到工作表。").arg(workbookPath));
    }
    // When the workbook has no shared strings part, the list is empty.
    const int shared = directory.find(FirstSheet::sharedStringsName(file, directory));
    const QStringList sharedStrings =
        shared < 0 ? QStringList()
                   : SheetRows::sharedStrings(EntryReader::readAll(
                         file, directory.entries[static_cast<size_t>(shared)]));
    return SheetRows::parse(
        EntryReader::readAll(file, directory.entries[static_cast<size_t>(sheet)]), sharedStrings);
}

// The template is read whole, written to the .new file, synced and renamed. A stop therefore
// leaves either no workbook or a complete copy.
void Workbook::copyTemplate(const QString& templatePath, const QString& workbookPath) {
    if (!QFileInfo::exists(templatePath)) {
        throw AppError(ErrorNumber::FileNotFound,
                       QStringLiteral("找不到Excel模板“%1”。").arg(templatePath));
    }
    const QString newFile = newFileBeside(workbookPath);
    QFile::remove(newFile);
    const RawFile source(templatePath, RawFile::Mode::Read);
    RawFile copy(newFile, RawFile::Mode::CreateNew);
    copy.append(source.readAt(0, source.size()));
    copy.sync();
    replaceWith(newFile, workbookPath);
}

std::optional<quint32>
Workbook::appendInPlace(RawFile& file, const std::vector<std::vector<QString>>& rows, quint64 tag) {
    ZipDirectory directory = ZipDirectory::read(file);
    const int index = directory.find(FirstSheet::memberName(file, directory));
    if (index < 0) {
        return std::nullopt;
    }
    ZipEntry& sheet = directory.entries[static_cast<size_t>(index)];
    const std::optional<AppendState> found = AppendState::find(sheet.extra);
    if (!found) {
        return std::nullopt;
    }
    const qint64 dataStart = ZipDirectory::dataOffset(file, sheet);
    if (!appendable(file, directory, sheet, *found, dataStart)) {
        return std::nullopt;
    }
    // The compressed tail starts at cutAt. The head before it is never touched, and everything
    // from here to the end of the file is written anew.
    const qint64 cutAt = dataStart + found->headCompressed;
    const QByteArray tail = file.readAt(cutAt, found->tailCompressed);
    // The inflated tail is checked against its own CRC. On a mismatch the stored state no longer
    // fits the bytes, and returning nothing makes the caller rewrite the sheet.
    const std::optional<QByteArray> tailText = Deflate::inflate(tail);
    if (!tailText || Deflate::crc(*tailText) != found->tailCrc) {
        return std::nullopt;
    }
    // With nextRow 1048576, one row gives 1048576 and is allowed. Two rows reach 1048577 and raise
    // the full error before anything is written.
    if (qint64(found->nextRow) + qint64(rows.size()) - 1 > kLastRow) {
        throw tooLarge(file.path());
    }
    AppendState state = *found;
    const NewRow next = newRows(*tailText, state.nextRow, rows, state.prefix);
    // The new rows form their own deflate segment that does not end the stream, so it can sit
    // between head and tail. The old compressed tail is reused byte for byte when no formatted row
    // was taken from it.
    const QByteArray row = Deflate::segment(next.xml, Deflate::End::MoreFollows);
    const QByteArray newTail =
        next.tailChanged ? Deflate::segment(next.tailText, Deflate::End::Last) : tail;
    // Every sum passes through checked32, so a sheet that outgrows 32-bit fields raises the full
    // error while the file is still unchanged.
    state.headCompressed = checked32(qint64(state.headCompressed) + row.size(), file.path());
    state.headSize = checked32(qint64(state.headSize) + next.xml.size(), file.path());
    state.headCrc = Deflate::crcCombine(state.headCrc, Deflate::crc(next.xml), next.xml.size());
    state.tailCompressed = checked32(newTail.size(), file.path());
    state.tailSize = checked32(next.tailText.size(), file.path());
    state.tailCrc = Deflate::crc(next.tailText);
    state.nextRow += static_cast<quint32>(rows.size());
    state.rowTag = tag;
    // The entry's sizes and CRC are built from head and tail exactly as appendable checks them on
    // the next append.
    sheet.compressedSize =
        checked32(qint64(state.headCompressed) + state.tailCompressed, file.path());
    sheet.uncompressedSize = checked32(qint64(state.headSize) + state.tailSize, file.path());
    sheet.crc = Deflate::crcCombine(state.headCrc, state.tailCrc, state.tailSize);
    sheet.extra = state.storeIn(sheet.extra);

    // The new end holds the rows, the tail, the data descriptor, the central directory and the end
    // record. The directory offset is cutAt plus the first three, and it is set before the central
    // records are built.
    QByteArray end = row + newTail + ZipDirectory::dataDescriptor(sheet);
    directory.offset = checked32(cutAt + end.size(), file.path());
    const QByteArray central = directory.centralRecords();
    directory.size = static_cast<quint32>(central.size());
    end += central + directory.endRecord();

    // The journal is saved before the write. A failed write can then be undone here or, when that
    // also fails, by the next recover.
    AppendJournal journal(file.path());
    journal.save(file, cutAt, found->headCrc);
    try {
        file.writeAt(cutAt, end);
        file.sync();
    } catch (const AppError&) {
        try {
            journal.undo(file);
        } catch (const AppError&) {
            // The journal stays; the next append puts the old end back before anything else.
        }
        throw;
    }
    // Cleared only after the sync, so a stop at any earlier point leaves a journal for recover.
    journal.clear();
    // The number of the first new row, not the advanced nextRow.
    return found->nextRow;
}

void Workbook::rewriteForAppend(const QString& workbookPath) {
    const RawFile source(workbookPath, RawFile::Mode::Read);
    const ZipDirectory directory = ZipDirectory::read(source);
    const int index = directory.find(FirstSheet::memberName(source, directory));
    if (index < 0) {
        throw AppError(ErrorNumber::FileAccess,
                       QStringLiteral("工作簿“%1”找不到工作表。").arg(workbookPath));
    }
    const ZipEntry& original = directory.entries[static_cast<size_t>(index)];
    SheetScanner scanner;
    // The first pass only scans for byte positions. The second pass below copies the text by them,
    // so the sheet's text is streamed twice and never held whole.
    EntryReader::read(source, original, [&scanner](QByteArrayView piece) { scanner.feed(piece); });
    scanner.finish();

    const QString newFile = newFileBeside(workbookPath);
    QFile::remove(newFile);
    RawFile out(newFile, RawFile::Mode::CreateNew);
    try {
        ZipDirectory rewritten = directory;
        // Other members are copied in the order of their local headers. The sheet is skipped, so
        // it lands last, before the central directory, as appendable requires.
        std::vector<size_t> order(directory.entries.size());
        std::iota(order.begin(), order.end(), size_t{0});
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return directory.entries[a].localHeaderOffset < directory.entries[b].localHeaderOffset;
        });
        for (const size_t i : order) {
            if (static_cast<int>(i) == index) {
                continue;
            }
            const ZipEntry& entry = directory.entries[i];
            const qint64 dataEnd = ZipDirectory::dataOffset(source, entry) + entry.compressedSize;
            // Each member is copied raw from its local header through its data descriptor (0, 12
            // or 16 bytes). Only its recorded header offset changes.
            const qint64 end = dataEnd + ZipDirectory::dataDescriptorLength(source, entry, dataEnd);
            rewritten.entries[i].localHeaderOffset = checked32(out.appendOffset(), workbookPath);
            for (qint64 at = entry.localHeaderOffset; at < end; at += kCopyChunk) {
                out.append(source.readAt(at, std::min(kCopyChunk, end - at)));
            }
        }

        ZipEntry sheet = original;
        // Whatever the sheet was stored as, it becomes deflated with a data descriptor. Of the old
        // flags only the UTF-8 name flag is kept, and versionNeeded rises to at least 20 for
        // deflate.
        sheet.method = ZipEntry::kDeflated;
        sheet.flags = (original.flags & ZipEntry::kUtf8NameFlag) | ZipEntry::kDataDescriptorFlag;
        sheet.versionNeeded = std::max<quint16>(original.versionNeeded, 20);
        sheet.localHeaderOffset = checked32(out.appendOffset(), workbookPath);
        out.append(ZipDirectory::localHeader(sheet));

        const QByteArray prefix = scanner.prefix();
        const bool emptyTag = scanner.rowDataWasEmptyTag();
        // For an empty-element sheetData tag, the scanner's tail starts after that tag. A closing
        // tag is therefore put in front of the tail, and an opening tag ends the head, so rows fit
        // between them.
        QByteArray tailText = emptyTag ? "</" + prefix + "sheetData>" : QByteArray();
        DeflateWriter head([&out](QByteArrayView piece) { out.append(piece); });
        const auto toHead = [&head](QByteArrayView piece) { head.write(piece); };
        const auto toTail = [&tailText](QByteArrayView piece) { tailText.append(piece); };
        qint64 position = 0;
        // Without a dimension element both bounds are 0: the first range is empty and the second
        // starts at 0. Otherwise the stale dimension element is dropped from the head. kLargest *
        // 2 serves as an open upper bound for the tail.
        const qint64 dimensionStart = scanner.dimensionStart() < 0 ? 0 : scanner.dimensionStart();
        const qint64 dimensionEnd = scanner.dimensionStart() < 0 ? 0 : scanner.dimensionEnd();
        EntryReader::read(source, original, [&](QByteArrayView piece) {
            copyRange(piece, position, 0, dimensionStart, toHead);
            copyRange(piece, position, dimensionEnd, scanner.usedRowsEnd(), toHead);
            copyRange(piece, position, scanner.tailStart(), kLargest * 2, toTail);
            position += piece.size();
        });
        if (emptyTag) {
            head.write("<" + prefix + "sheetData>");
        }
        // A full flush ends the head on a byte boundary without ending the stream. Row segments
        // and the tail can then follow its compressed bytes directly.
        head.fullFlush();
        const QByteArray tail = Deflate::segment(tailText, Deflate::End::Last);
        out.append(tail);

        AppendState state;
        state.headCompressed = checked32(head.bytesOut(), workbookPath);
        state.headSize = checked32(head.bytesIn(), workbookPath);
        state.headCrc = head.crc();
        state.tailCompressed = checked32(tail.size(), workbookPath);
        state.tailSize = checked32(tailText.size(), workbookPath);
        state.tailCrc = Deflate::crc(tailText);
        // Rows continue after the last row that holds a cell, and a sheet without cells starts at
        // row 1. A lastRow at the scanner's ceiling gives 4294967296, which checked32 refuses.
        state.nextRow = checked32(scanner.lastRow() + 1, workbookPath);
        state.prefix = prefix;
        sheet.compressedSize =
            checked32(qint64(state.headCompressed) + state.tailCompressed, workbookPath);
        sheet.uncompressedSize = checked32(qint64(state.headSize) + state.tailSize, workbookPath);
        sheet.crc = Deflate::crcCombine(state.headCrc, state.tailCrc, state.tailSize);
        // The state goes into the sheet's own extra field, where AppendState::find looks for it on
        // the next append.
        sheet.extra = state.storeIn(original.extra);
        out.append(ZipDirectory::dataDescriptor(sheet));
        rewritten.entries[static_cast<size_t>(index)] = sheet;

        // The central directory starts right after the sheet's data descriptor, so appendable's
        // position check holds for the new file.
        rewritten.offset = checked32(out.appendOffset(), workbookPath);
        const QByteArray central = rewritten.centralRecords();
        rewritten.size = static_cast<quint32>(central.size());
        out.append(central + rewritten.endRecord());
        out.sync();
    } catch (...) {
        QFile::remove(newFile);
        throw;
    }
    replaceWith(newFile, workbookPath);
}
