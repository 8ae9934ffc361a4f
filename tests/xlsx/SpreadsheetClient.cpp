/*
 * Drives openpyxl under /usr/bin/python3 to read, edit and restyle a workbook's first sheet as an
 * outside spreadsheet program would, so tests can check files against a real reader. Each public
 * method hands a short Python script and its arguments to run. The readers split the UTF-8 output
 * into lines, one per row.
 */
#include "SpreadsheetClient.h"

#include <QProcess>
#include <stdexcept>

QString SpreadsheetClient::run(const QString& script, const QStringList& arguments) {
    QProcess python;
    // With -c the script's own sys.argv starts at "-c", so the passed arguments arrive as
    // sys.argv[1] onward, which is how every script reads its path, cell and rows.
    python.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral("-c"), script} + arguments);
    // Waits at most a minute; a timeout, a failure to start or a nonzero exit all throw with
    // whatever the interpreter wrote to standard error.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        throw std::runtime_error("openpyxl failed: " + python.readAllStandardError().toStdString());
    }
    return QString::fromUtf8(python.readAllStandardOutput());
}

QStringList SpreadsheetClient::rows(const QString& workbookPath) {
    // max_col=32 caps each line at 32 cells (A to AF), and None prints as "-" so empty cells keep
    // their places; the bytes go straight to stdout as UTF-8, so non-ASCII text does not depend on
    // the console's encoding.
    const QString script = QStringLiteral(
        "import sys, openpyxl\n"
        "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
        "for row in ws.iter_rows(min_row=1, max_row=ws.max_row, max_col=32):\n"
        "    sys.stdout.buffer.write(('|'.join('-' if c.value is None else str(c.value)"
        " for c in row) + '\\n').encode('utf-8'))\n");
    // SkipEmptyParts drops the empty piece after the final newline, so the count equals the
    // sheet's rows up to max_row.
    return run(script, {workbookPath}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void SpreadsheetClient::editAndSave(const QString& workbookPath, const QString& cell,
                                    const QString& value) {
    // openpyxl rewrites the whole file at the same path, giving a file not produced by Workbook's
    // own appends.
    const QString script = QStringLiteral("import sys, openpyxl\n"
                                          "wb = openpyxl.load_workbook(sys.argv[1])\n"
                                          "wb.worksheets[0][sys.argv[2]] = sys.argv[3]\n"
                                          "wb.save(sys.argv[1])\n");
    run(script, {workbookPath, cell, value});
}

void SpreadsheetClient::formatRows(const QString& workbookPath, const QList<int>& rows) {
    // Height and bold font go on the row dimensions only; no cell gets a value, so the rows stay
    // empty but are still written.
    const QString script = QStringLiteral("import sys, openpyxl\n"
                                          "from openpyxl.styles import Font\n"
                                          "wb = openpyxl.load_workbook(sys.argv[1])\n"
                                          "ws = wb.worksheets[0]\n"
                                          "for r in sys.argv[2:]:\n"
                                          "    ws.row_dimensions[int(r)].height = 30\n"
                                          "    ws.row_dimensions[int(r)].font = Font(bold=True)\n"
                                          "wb.save(sys.argv[1])\n");
    QStringList arguments{workbookPath};
    for (const int row : rows) {
        arguments << QString::number(row);
    }
    run(script, arguments);
}

QStringList SpreadsheetClient::rowFormats(const QString& workbookPath) {
    // Only rows with a height of their own are listed, in ascending order; the bold flag comes
    // from cell A's font, not the row's.
    const QString script = QStringLiteral(
        "import sys, openpyxl\n"
        "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
        "for r in sorted(ws.row_dimensions):\n"
        "    if ws.row_dimensions[r].height is not None:\n"
        "        print('%d|%s|%s' % (r, ws.row_dimensions[r].height, ws.cell(r, 1).font.b))\n");
    return run(script, {workbookPath}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
