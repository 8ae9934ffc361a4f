// The tester line as a stream of bursts and poll ticks, in whatever order and split the input
// says: every read the framer takes goes through the result decoding and text building, and the
// board must stay within its slots and widths.

#include "FuzzCheck.h"

#include "tester/ResultBoard.h"
#include "tester/TesterFramer.h"

#include <QList>
#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <utility>

namespace {

// Stands in for the serial port with the two calls the framer makes here: InBufferCount reports
// what is waiting, and Input hands over the whole buffer and leaves it empty, which the emptiness
// check in the main loop relies on.
struct FuzzPort {
    QByteArray buffer;
    qint64 InBufferCount() const { return buffer.size(); }
    QByteArray Input() { return std::exchange(buffer, {}); }
};

// Counts code points rather than UTF-16 units, so a character outside the basic plane counts once
// toward a width.
qsizetype characters(const QString& text) {
    return text.toUcs4().size();
}

// Must hold after every beginTest and every shown result: slot measured texts and the five result
// pieces keep fixed widths, and the result text is empty or 23 to 26 characters.
void checkWidths(const ResultBoard& board) {
    for (const TestSlot& slot : board.TestSlots) {
        fuzzCheck(characters(slot.MeasuredSet) == TestSlot::kMeasuredSetWidth,
                  "measured set width");
        fuzzCheck(characters(slot.MeasuredValue) == TestSlot::kMeasuredValueWidth,
                  "measured value width");
        fuzzCheck(slot.Kind >= 0 && slot.Kind < kItemKindCodes, "slot kind in range");
    }
    const LinePieces& pieces = board.ResultPieces;
    fuzzCheck(characters(pieces.Name) == LinePieces::kNameWidth, "name piece width");
    fuzzCheck(characters(pieces.Set) == LinePieces::kSetWidth, "set piece width");
    fuzzCheck(characters(pieces.Reading) == LinePieces::kReadingWidth, "reading piece width");
    fuzzCheck(characters(pieces.Time) == LinePieces::kTimeWidth, "time piece width");
    fuzzCheck(characters(pieces.Mark) == LinePieces::kMarkWidth, "mark piece width");
    fuzzCheck(QList<qsizetype>({0, 23, 24, 25, 26}).contains(characters(board.ResultText)),
              "result text length");
}

// Snapshots the slots first so that afterwards every slot except the one a built line names can be
// compared with its old value.
void showResult(ResultBoard& board, const QByteArray& frame) {
    const auto before = board.TestSlots;
    fuzzCheck(board.DecodeResult(frame), "a result frame decodes");
    const std::optional<ResultLine> line = board.BuildResultText();
    const int slot = board.CurrentResult.Slot;
    // A line is expected exactly when the decoded slot is below kSlotCount and the kind below
    // kItemKindCodes; any other result must build nothing.
    const bool hasLine = slot < kSlotCount && board.CurrentResult.Kind < kItemKindCodes;
    fuzzCheck(line.has_value() == hasLine, "a line exactly for a known slot and kind");
    for (int i = 0; i < kSlotCount; ++i) {
        if (i != slot || !hasLine) {
            fuzzCheck(board.TestSlots.at(std::size_t(i)) == before.at(std::size_t(i)),
                      "a result changes no other slot");
        }
    }
    if (line) {
        fuzzCheck(line->Slot == slot && line->Text == board.ResultText, "the line is the board's");
    }
    checkWidths(board);
}

// Every kind except Dropped must start with kFrameMark; result frames need a minimum length, short
// frames and every other kind an exact one.
void checkKind(TesterReadKind kind, const QByteArray& read) {
    const bool marked = !read.isEmpty() && read.front() == TesterFramer::kFrameMark;
    switch (kind) {
    case TesterReadKind::ResultFrame:
        fuzzCheck(marked && read.size() >= TesterFramer::kResultFrameMinBytes, "result length");
        break;
    case TesterReadKind::ShortFrame:
        fuzzCheck(marked && read.size() == TesterFramer::kShortFrameBytes, "short frame length");
        break;
    case TesterReadKind::Dropped:
        break;
    default:
        fuzzCheck(marked && read.size() == TesterFramer::kEventFrameBytes, "event length");
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    FuzzPort port;
    TesterFramer framer;
    ResultBoard board;
    while (input.remaining_bytes() > 0) {
        // Low bits: what happens in this tick; the rest: how many bytes arrive.
        const auto step = input.ConsumeIntegral<std::uint8_t>();
        // Example: step 0x0B has bit 0 set, so 0x0B >> 2 = 2 bytes arrive, and bit 1 set, so a
        // test begins before the poll; a burst holds 0 to 63 bytes.
        const bool bytesArrive = (step & 1) != 0;
        if (bytesArrive) {
            const std::string burst = input.ConsumeBytesAsString(step >> 2);
            port.buffer.append(burst.data(), qsizetype(burst.size()));
        }
        if ((step & 2) != 0) {
            board.beginTest();
            checkWidths(board);
        }
        const std::optional<TesterReadKind> kind = framer.poll(port);
        if (!kind) {
            continue;
        }
        // Once poll reports a read, it must have taken everything buffered, so nothing carries
        // over into the next frame.
        fuzzCheck(port.buffer.isEmpty(), "a read takes every buffered byte");
        checkKind(*kind, framer.lastFrame());
        // Only result frames reach the board; other kinds are checked for their length alone.
        if (*kind == TesterReadKind::ResultFrame) {
            showResult(board, framer.lastFrame());
        }
    }
    return 0;
}
