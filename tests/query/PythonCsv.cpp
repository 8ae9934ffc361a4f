/*
 * Reads a CSV file with Python's csv module in a child process and returns its rows as JSON, so
 * the program's CSV output is checked by a reader that shares no code with it.
 */
#include "PythonCsv.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

PythonCsv PythonCsv::read(const QString& path) {
    // utf-8-sig drops a leading byte-order mark, and newline='' lets csv keep CR and LF inside
    // quoted fields; the bom flag is taken from the raw bytes.
    const char* script = "import csv, io, json, sys\n"
                         "data = open(sys.argv[1], 'rb').read()\n"
                         "text = data.decode('utf-8-sig')\n"
                         "rows = list(csv.reader(io.StringIO(text, newline='')))\n"
                         "print(json.dumps({'bom': data.startswith(b'\\xef\\xbb\\xbf'), "
                         "'rows': rows}))\n";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(script), path});
    // These checks do not stop the test; if Python fails, the empty output parses to no rows and
    // bom false.
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonObject read = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    return {read.value(QStringLiteral("bom")).toBool(),
            read.value(QStringLiteral("rows")).toArray()};
}

QStringList PythonCsv::firstColumn() const {
    QStringList column;
    // Starts at 1 to skip the header row.
    for (qsizetype row = 1; row < rows.size(); ++row) {
        column.append(rows[row].toArray().first().toString());
    }
    return column;
}
