/*
 * Keeps the information panel's note texts and emits noteChanged only when a text really changes.
 * The product number and the barcode each have a slot for the next product. A value lands in that
 * slot while a test is on the board or the barcode is held, and testBegun moves it into the note.
 * record copies the current notes and the slots into one TestRecord.
 */
#include "shell/InformationNotes.h"

#include "settings/SoftSet.h"

#include <QDate>
#include <QTime>
#include <utility>

InformationNotes::InformationNotes(QObject* parent) : QObject(parent) {}

void InformationNotes::setNote(int index, const QString& text) {
    // at() throws for an index outside 0..13; index 0 exists, but no note constant names it.
    QString& note = notes_.at(static_cast<size_t>(index));
    if (note == text) {
        return;
    }
    note = text;
    emit noteChanged(index, text);
}

void InformationNotes::showStored(const SoftSet& softSet) {
    // Notes 8, 9 and 10 (date, clock, barcode) are not taken from the SoftSet row.
    const std::pair<int, const char*> fields[] = {
        {1, SoftSetField::Corporation}, {2, SoftSetField::CorporationNo},
        {3, SoftSetField::ProductName}, {kProductNo, SoftSetField::ProductNo},
        {5, SoftSetField::ProductType}, {6, SoftSetField::LineNo},
        {7, SoftSetField::TestName},    {11, SoftSetField::OrderNo},
        {12, SoftSetField::CheckNo},    {13, SoftSetField::BlockNo},
    };
    for (const auto& [index, field] : fields) {
        const QString text = softSet.text(QLatin1String(field));
        // Once a test is on the board, the stored number waits in the next-product slot instead of
        // replacing the board test's number.
        if (index == kProductNo && testOnBoard_) {
            setNextProductNo(text);
        } else {
            setNote(index, text);
        }
    }
}

void InformationNotes::showProductNo(const QString& number) {
    // Clearing first means a number given now drops any number still waiting.
    setNextProductNo(std::nullopt);
    setNote(kProductNo, number);
}

void InformationNotes::testBegun() {
    testOnBoard_ = true;
    // Copied out before setNextProductNo clears the member.
    if (const std::optional<QString> next = nextProductNo_) {
        setNextProductNo(std::nullopt);
        setNote(kProductNo, *next);
    }
    takeNextBarcode();
}

void InformationNotes::setNextProductNo(const std::optional<QString>& number) {
    // A number equal to the board test's note is not apart: note "0042" with stored "0042" gives
    // nullopt, and the signal sends an empty text.
    const std::optional<QString> apart =
        number && *number != note(kProductNo) ? number : std::nullopt;
    if (apart == nextProductNo_) {
        return;
    }
    nextProductNo_ = apart;
    emit nextProductNoChanged(apart.value_or(QString()));
}

void InformationNotes::showTestDate(const QDate& date) {
    setNote(kTestDate, date.toString(QStringLiteral("yyyy-MM-dd")));
}

void InformationNotes::showClock(const QTime& time) {
    setNote(kClock, time.toString(QStringLiteral("hh:mm:ss")));
}

void InformationNotes::showBarcode(const QString& code) {
    if (!barcodeHeld_) {
        setNote(kBarcode, code);
        return;
    }
    // While held, the note keeps the test's code; only the window is told the new text.
    if (nextBarcode_ == code) {
        return;
    }
    nextBarcode_ = code;
    emit noteChanged(kBarcode, code);
}

void InformationNotes::holdBarcode(bool hold) {
    barcodeHeld_ = hold;
    if (!hold) {
        takeNextBarcode();
    }
}

void InformationNotes::takeNextBarcode() {
    // exchange empties the slot, so each waiting code is taken once.
    if (const std::optional<QString> next = std::exchange(nextBarcode_, std::nullopt)) {
        setNote(kBarcode, *next);
    }
}

TestRecord InformationNotes::record(const std::array<TestSlot, kSlotCount>& testSlots) const {
    TestRecord test;
    test.corporation = note(kCorporation);
    test.corporationNo = note(kCorporationNo);
    test.testDate = TestRecord::storedDate(note(kTestDate));
    test.testTime = note(kClock);
    test.productName = note(kProductName);
    test.productType = note(kProductType);
    test.productNo = note(kProductNo);
    test.productBarcode = note(kBarcode);
    test.testName = note(kTestName);
    test.lineNo = note(kLineNo);
    test.orderNo = note(kOrderNo);
    test.checkNo = note(kCheckNo);
    test.blockNum = note(kBlockNum);
    // The key is built from the copied texts, so it matches the record's own fields.
    test.mainId =
        TestRecord::keyOf(test.corporationNo, test.testDate, test.testTime, test.productNo);
    for (size_t s = 0; s < testSlots.size(); ++s) {
        test.items.at(s) = TestRecord::itemOf(testSlots.at(s));
    }
    return test;
}
