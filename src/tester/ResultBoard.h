#pragma once

#include "common/ItemKind.h"
#include "tester/ItemResult.h"
#include "tester/LinePieces.h"
#include "tester/ResultLine.h"
#include "tester/TestSlot.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

// The results of the current test as the whole program sees them: the last decoded result, the
// pieces and text of the last result line, and one TestSlot per slot. The main window owns one
// and passes it by reference to whoever reads or writes the current test.
struct ResultBoard {
    ItemResult CurrentResult;
    LinePieces ResultPieces;
    QString ResultText;
    std::array<TestSlot, kSlotCount> TestSlots;

    // The frame decodes to an item that has a result line (slot 0 to 5, kind 0 to 6).
    static bool hasLine(const QByteArray& frame);

    // Fills CurrentResult from a result frame; false, with nothing changed, for a frame too short
    // to decode.
    bool DecodeResult(const QByteArray& lastFrame);

    // Builds the line of CurrentResult and updates its TestSlot. Nothing is changed and nothing
    // returned for a slot above 5 (there is no such line) or a kind above 6 (the tester does not
    // send one): the frame is ignored whole rather than putting an earlier line's text on it.
    std::optional<ResultLine> BuildResultText();

    // A new test starts from the group and from nothing measured: every slot loses its readings,
    // takes its group kind, and passes only if it holds no item until a result says otherwise.
    void beginTest();

private:
    ResultLine buildEmptySlot();
    ResultLine buildItem(ItemKind kind);
    void setPieces(ItemKind kind);
};
