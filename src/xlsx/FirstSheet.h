#pragma once

#include <QByteArray>

class RawFile;
class ZipDirectory;

// Finds the archive member that holds a workbook's first worksheet by following the package
// relationships: the package's office document, its first sheet, and that sheet's target; and,
// the same way, the member of the workbook's shared strings.
class FirstSheet {
public:
    // The member name, e.g. "xl/worksheets/sheet1.xml". Raises FileAccess when the package does
    // not lead to a worksheet.
    static QByteArray memberName(const RawFile& file, const ZipDirectory& directory);
    // The member that holds the texts the sheets share, empty when the workbook has none.
    // Raises FileAccess like memberName.
    static QByteArray sharedStringsName(const RawFile& file, const ZipDirectory& directory);

    // "xl/workbook.xml" + "worksheets/sheet1.xml" -> "xl/worksheets/sheet1.xml"; a target that
    // starts with "/" is taken from the package root.
    static QByteArray resolve(const QByteArray& sourcePart, const QByteArray& target);
};
