// Any bytes as a help file: the reader always gives a result, its text carries no control
// characters but tabs and line ends, and input that does not begin as RTF reads as nothing.

#include "FuzzCheck.h"

#include "richtext/RtfReader.h"

#include <cstddef>
#include <cstdint>

namespace {

bool hasStrayControl(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n')) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const RtfReader::Result result = RtfReader::read(bytes);
    const QString text = result.document.plainText();
    fuzzCheck(!hasStrayControl(text), "no stray control characters");
    if (result.outcome == RtfReader::Outcome::NotRtf) {
        fuzzCheck(result.document.blocks.isEmpty(), "what is not RTF reads as nothing");
    }
    for (const RichDocument::Block& block : result.document.blocks) {
        fuzzCheck(!block.cells.isEmpty(), "every block has a cell");
        fuzzCheck(block.spacing.before >= 0 && block.spacing.after >= 0 &&
                      block.spacing.indent >= 0,
                  "spacing is never negative");
        for (const auto& cell : block.cells) {
            for (const RichDocument::Run& run : cell) {
                fuzzCheck(!run.text.isEmpty(), "no empty runs");
                fuzzCheck(run.format.points >= 1 && run.format.points <= 1638,
                          "font size in range");
            }
        }
    }
    return 0;
}
