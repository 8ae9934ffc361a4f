#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Queued records taken for one upload: the rows they are, so that the upload's end reaches
// exactly these rows, and their transfer text.
struct PendingBatch {
    QList<qint64> rowIds;
    QByteArray text;
    // Named after the first record of the batch.
    QString remoteName;
    // The name it travels under, once its upload is noted.
    QString temporaryName;
    // Queued rows that no upload holds are left beyond this batch.
    bool more = false;
    // The `mainid` of each queued row that code page 936 cannot hold; such a row stays queued
    // and is passed over, so that it never holds back the rows behind it.
    QStringList unsendable;
    // Queued rows passed over because they are set aside for this run.
    int setAside = 0;

    bool isEmpty() const { return rowIds.isEmpty(); }
};
