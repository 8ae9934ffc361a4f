/*
 * Makes throwaway record databases for the statistics tests. Each file is a copy of the shipped
 * template in the object's temporary folder. add inserts one row per record, then fills that row's
 * numbered item columns with one update per item.
 */
#include "YieldFile.h"

#include "platform/Database.h"
#include "platform/SqliteStatement.h"
#include "settings/Defaults.h"
#include "support/BuiltFiles.h"

#include <QFile>

// addFile reads dir_, which is built first only because it is declared before path_.
YieldFile::YieldFile(const QString& name) : path_(addFile(name)) {}

QString YieldFile::addFile(const QString& name) const {
    const QString path = dir_.filePath(name);
    QFile::copy(BuiltFiles::shipped(QStringLiteral("record.mdb")), path);
    // Owner read and write, so the copy can be written whatever permissions the template carried.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

void YieldFile::add(const QList<Record>& records, const QString& path) const {
    Database database;
    database.open(path.isEmpty() ? path_ : path, Defaults::databasePassword());
    SqliteStatement insert = database.statement(
        QStringLiteral("INSERT INTO record (mainid, testdate, testtime, productbarcode, productno, "
                       "productname, producttype, lineno, allpass) VALUES (?, ?, ?, ?, ?, ?, ?, "
                       "?, ?)"),
        0);
    for (const Record& r : records) {
        insert.reset();
        // The main id joins product number, date and time: P1, 20240301 and 08:00:00 give
        // P12024030108:00:00.
        insert.bindAll({r.productNo + r.testDate + r.testTime, r.testDate, r.testTime, r.barcode,
                        r.productNo, r.productName, r.productType, r.lineNo, r.allPass});
        insert.step();
        for (const Item& item : r.items) {
            // Slot 0 fills kind1 through third1. The update finds its row by last_insert_rowid, so
            // it must run right after that record's insert on this connection.
            const int n = item.slot + 1;
            SqliteStatement update = database.statement(
                QStringLiteral("UPDATE record SET kind%1 = ?, measured%1 = ?, pass%1 = ?, "
                               "second%1 = ?, third%1 = ? WHERE rowid = last_insert_rowid()")
                    .arg(n),
                0);
            update.bindAll({item.kind, item.measured, item.passed, item.limit, item.third});
            update.step();
        }
    }
}
