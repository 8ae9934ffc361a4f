#pragma once

#include <QString>
#include <QStringList>

// One test of a product as its history lists it.
struct HistoryEntry {
    // The record file's full path.
    QString file;
    // Eight digits "yyyymmdd" and "hh:mm:ss", as stored.
    QString testDate;
    QString testTime;
    bool passed = false;
    // The names of the items that did not pass, in slot order; "接地(未测)" for one the test
    // stopped before.
    QStringList failingItems;
};
