#pragma once

#include <QList>
#include <QString>
#include <QTemporaryDir>

// A record database in a temporary folder, copied from the shipped template, holding records
// with just the columns the statistics look at.
class YieldFile {
public:
    // One item group: the slot's kind, reading, verdict, limit (second parameter) and third
    // parameter (the upper bound of a power or start-up range).
    struct Item {
        int slot;
        int kind;
        QString measured;
        bool passed;
        QString limit;
        QString third = QString();
    };
    struct Record {
        QString testDate;
        QString testTime;
        QString barcode;
        QString productNo;
        QString productName;
        QString productType;
        QString lineNo;
        bool allPass;
        QList<Item> items;
    };

    explicit YieldFile(const QString& name = QStringLiteral("records.mdb"));

    const QString& path() const { return path_; }
    QString folder() const { return dir_.path(); }

    // Into this file, or into another of the same folder made by addFile.
    void add(const QList<Record>& records, const QString& path = QString()) const;
    // Another record file in the same folder; returns its path.
    QString addFile(const QString& name) const;

private:
    QTemporaryDir dir_;
    QString path_;
};
