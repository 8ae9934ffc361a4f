// Builds the workbook template record.xlsx from the XML parts in workbook/:
// generate-workbook <output file> <parts folder>
// The file is made under a temporary name and renamed into place. Members carry a fixed date so
// the same parts always give the same bytes.

#include "common/AppError.h"
#include "xlsx/Deflate.h"
#include "xlsx/RawFile.h"
#include "xlsx/ZipDirectory.h"

#include <QDir>
#include <QFile>
#include <cstdio>

namespace {
// Package order: the content types first, as spreadsheet programs write them.
const char* const kParts[] = {
    "[Content_Types].xml",        "_rels/.rels",   "xl/workbook.xml",
    "xl/_rels/workbook.xml.rels", "xl/styles.xml", "xl/worksheets/sheet1.xml",
};
constexpr quint16 kFixedDate = (2024 - 1980) << 9 | 1 << 5 | 1;

QByteArray readPart(const QDir& folder, const char* name) {
    QFile file(folder.filePath(QString::fromUtf8(name)));
    if (!file.open(QIODevice::ReadOnly)) {
        throw AppError(ErrorNumber::FileAccess, QStringLiteral("cannot read ") + file.fileName());
    }
    return file.readAll();
}

void build(const QString& target, const QDir& folder) {
    const QString temporary = target + QStringLiteral(".new");
    {
        RawFile out(temporary, RawFile::Mode::CreateNew);
        ZipDirectory directory;
        for (const char* name : kParts) {
            const QByteArray content = readPart(folder, name);
            const QByteArray data = Deflate::segment(content, Deflate::End::Last);
            ZipEntry entry;
            entry.name = name;
            entry.method = ZipEntry::kDeflated;
            entry.modDate = kFixedDate;
            entry.crc = Deflate::crc(content);
            entry.compressedSize = static_cast<quint32>(data.size());
            entry.uncompressedSize = static_cast<quint32>(content.size());
            entry.localHeaderOffset = static_cast<quint32>(out.appendOffset());
            out.append(ZipDirectory::localHeader(entry));
            out.append(data);
            directory.entries.push_back(entry);
        }
        directory.offset = static_cast<quint32>(out.appendOffset());
        const QByteArray central = directory.centralRecords();
        directory.size = static_cast<quint32>(central.size());
        out.append(central + directory.endRecord());
        out.sync();
    }
    QFile::remove(target);
    if (!QFile::rename(temporary, target)) {
        throw AppError(ErrorNumber::FileAccess, QStringLiteral("cannot write ") + target);
    }
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: generate-workbook <output file> <parts folder>\n");
        return 2;
    }
    try {
        build(QString::fromLocal8Bit(argv[1]), QDir(QString::fromLocal8Bit(argv[2])));
    } catch (const AppError& error) {
        std::fprintf(stderr, "generate-workbook: %d %s\n", error.number(),
                     error.description().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
