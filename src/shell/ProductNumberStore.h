#pragma once

#include "settings/SoftSet.h"

#include <QObject>
#include <QString>
#include <optional>

class OrderedJobRunner;
class ProductNumbering;

// Keeps SoftSet ProductNo at the number that automatic numbering gives next, stored as soon as it
// is the next one, so that neither a crash nor a power cut nor the test-information window hands
// out a number twice. With numbering off the stored number stays as last confirmed.
class ProductNumberStore : public QObject {
    Q_OBJECT
public:
    // The row is used once the start-up has read it. The next number of each advance is written
    // to `settingsPath` by the end-of-test worker, so the tester's poll never waits for a disk,
    // and it lands before the record of the test that took the number.
    ProductNumberStore(ProductNumbering& numbering, std::optional<SoftSet>& softSet,
                       OrderedJobRunner& worker, QString settingsPath, QObject* parent = nullptr);

    // The "S" event of a new product: the number the test gets is announced and the next one
    // stored.
    void advance();
    // Stores the next number at once while numbering gives one; the text for the operator when it
    // could not be stored.
    std::optional<QString> storeNext();

signals:
    void numberGiven(const QString& number);
    // A next number that could not be stored at an advance, told after the poll tick.
    void failed(const QString& text);

private:
    std::optional<QString> assignNext();
    // Raises AppError.
    static void storeOnWorker(const QString& settingsPath, const QString& next);
    static QString failureText(const QString& next, const QString& reason);

    ProductNumbering& numbering_;
    std::optional<SoftSet>& softSet_;
    OrderedJobRunner& worker_;
    QString settingsPath_;
};
