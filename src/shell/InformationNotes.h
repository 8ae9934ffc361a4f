#pragma once

#include "common/ItemKind.h"
#include "records/TestRecord.h"
#include "tester/TestSlot.h"

#include <QObject>
#include <QString>
#include <array>
#include <optional>

class QDate;
class QTime;
class SoftSet;

// The texts of the main window's information panel, lblNote(1) to lblNote(13) with the barcode
// box as note 10, held apart from the widgets: a stored test takes them from here, so what a
// label or a disabled box happens to show never decides what is stored. The window follows
// noteChanged, and the barcode box feeds note 10 as the operator types.
class InformationNotes : public QObject {
    Q_OBJECT
public:
    static constexpr int kCorporation = 1;
    static constexpr int kCorporationNo = 2;
    static constexpr int kProductName = 3;
    static constexpr int kProductNo = 4;
    static constexpr int kProductType = 5;
    static constexpr int kLineNo = 6;
    static constexpr int kTestName = 7;
    static constexpr int kTestDate = 8;
    static constexpr int kClock = 9;
    static constexpr int kBarcode = 10;
    static constexpr int kOrderNo = 11;
    static constexpr int kCheckNo = 12;
    static constexpr int kBlockNum = 13;
    static constexpr int kNotes = 14;

    explicit InformationNotes(QObject* parent = nullptr);

    const QString& note(int index) const { return notes_.at(static_cast<size_t>(index)); }
    void setNote(int index, const QString& text);

    // The product, order and operator fields of the SoftSet row, each into its note. Once a test
    // is on the board, the stored product number belongs to the next product: the board's test
    // keeps its own, and the stored one is announced apart until the next test begins.
    void showStored(const SoftSet& softSet);
    // The number the numbering gave the test that begins.
    void showProductNo(const QString& number);
    // A test begins on the board: a number or barcode waiting for the next product becomes its.
    void testBegun();
    void showTestDate(const QDate& date);
    void showClock(const QTime& time);
    // Typed into the box, or scanned.
    void showBarcode(const QString& code);
    // While held, a code typed or scanned is the next product's: the box shows it, and it becomes
    // the note when the next test begins (or the hold ends), so the test on the board keeps the
    // code it began with.
    void holdBarcode(bool hold);
    // The code last typed or scanned, held for the next product or not: what a lookup takes.
    QString lastBarcode() const { return nextBarcode_.value_or(note(kBarcode)); }

    // The record of the test as it stands now: these texts and the given slots, the clock's
    // time as the test's.
    TestRecord record(const std::array<TestSlot, kSlotCount>& testSlots) const;

signals:
    void noteChanged(int index, const QString& text);
    // The number the next product gets, when it differs from the test's on the board; empty when
    // there is none apart.
    void nextProductNoChanged(const QString& number);

private:
    void setNextProductNo(const std::optional<QString>& number);
    void takeNextBarcode();

    std::array<QString, kNotes> notes_;
    bool testOnBoard_ = false;
    std::optional<QString> nextProductNo_;
    bool barcodeHeld_ = false;
    std::optional<QString> nextBarcode_;
};
