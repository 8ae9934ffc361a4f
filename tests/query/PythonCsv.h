#pragma once

#include <QJsonArray>
#include <QString>

// A CSV file as Python's csv module reads it, an independent reader of what the program writes.
struct PythonCsv {
    bool byteOrderMark = false;
    QJsonArray rows;

    // Fails the running test when Python cannot read the file.
    static PythonCsv read(const QString& path);
    // The first field of every row after the header.
    QStringList firstColumn() const;
};
