/*
 * Tests how SimGroup decodes 51-byte parameter frames and how GroupFile loads them. It covers the
 * default frame's six slots and their per-kind limits, the mode byte at offset 49, frames
 * fromFrame must refuse with std::invalid_argument, and the raw and hex-line file forms.
 * withChecksum re-seals a frame after one byte was changed, so each refusal case has exactly one
 * flaw.
 */
#include "SimGroup.h"
#include "GroupFile.h"
#include "SimTestBytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct SlotCase {
    int index;
    ItemKind kind;
    int setValue;
    int seconds;
    int lowest;
    int highest;
};

TEST(SimGroup, DefaultFrameDecodesPerKindMeaningOfEachWord) {
    const SimGroup group = SimGroup::fromFrame(defaultGroupFrame());
    // Limits on the reading scale: 0.1 mΩ, 0.1 MΩ, 0.01 mA, 0.001 mA, W, 0.01 A.
    const SlotCase cases[] = {
        {0, ItemKind::Ground, 25, 2, 0, 5000},      {1, ItemKind::Insulation, 1000, 2, 10, 65535},
        {2, ItemKind::Withstand, 1500, 2, 0, 2050}, {3, ItemKind::Leakage, 220, 2, 0, 20500},
        {4, ItemKind::Power, 220, 4, 1000, 6000},   {5, ItemKind::Startup, 220, 4, 100, 2000},
    };
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(c.index);
        const SimSlot& slot = group.slot(c.index);
        EXPECT_EQ(slot.kind(), c.kind);
        EXPECT_EQ(slot.setValue(), c.setValue);
        EXPECT_EQ(slot.seconds(), c.seconds);
        EXPECT_EQ(slot.lowestPassingReading(), c.lowest);
        EXPECT_EQ(slot.highestPassingReading(), c.highest);
    }
    EXPECT_TRUE(group.fiftyHertz());
    EXPECT_TRUE(group.continueAfterFail());
    // The decoded default frame must equal builtInDefault, so the two definitions of group 1
    // cannot drift apart.
    EXPECT_EQ(group, SimGroup::builtInDefault());
}

TEST(SimGroup, ModeByteGivesFrequencyAndContinueFlag) {
    struct ModeCase {
        int mode;
        bool fiftyHertz;
        bool continues;
    };
    // The four modes show the layout: bit 0 selects 50 Hz and bit 2 sets continue-after-fail. For
    // example, 13 has both bits, 8 has neither.
    for (const ModeCase& c : {ModeCase{8, false, false}, ModeCase{9, true, false},
                              ModeCase{12, false, true}, ModeCase{13, true, true}}) {
        // Zero bytes apart from the mode leave every slot empty, so a zero kind byte reads as no
        // item.
        QByteArray frame(SimGroup::kFrameBytes, '\0');
        frame[49] = static_cast<char>(c.mode);
        const SimGroup group = SimGroup::fromFrame(withChecksum(frame));
        EXPECT_EQ(group.fiftyHertz(), c.fiftyHertz) << c.mode;
        EXPECT_EQ(group.continueAfterFail(), c.continues) << c.mode;
        for (int i = 0; i < kSlotCount; ++i) {
            EXPECT_TRUE(group.slot(i).isEmpty());
        }
    }
}

TEST(SimGroup, RefusesFramesThatCannotBeAGroup) {
    QByteArray badChecksum = defaultGroupFrame();
    // Byte 50 is the low byte of the sum of bytes 0 to 49. The default frame's checksum is 0x43,
    // so 0x42 is one off.
    badChecksum[50] = 0x42;
    QByteArray unknownKind = defaultGroupFrame();
    // Slots take 8 bytes each, so byte 8 is slot 1's kind byte (2 in the default frame). 7 is no
    // kind, and the checksum is redone so that only the kind is wrong.
    unknownKind[8] = 7;
    const QByteArray cases[] = {badChecksum, withChecksum(unknownKind),
                                defaultGroupFrame().left(50), defaultGroupFrame() + '\0'};
    for (const QByteArray& frame : cases) {
        EXPECT_THROW(SimGroup::fromFrame(frame), std::invalid_argument) << frame.toHex().data();
    }
}

TEST(GroupFile, ReadsRawFramesAndTranscriptHexLines) {
    QTemporaryDir dir;
    const auto write = [&](const char* name, const QByteArray& content) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    };
    // The transcript's form for received bytes: "< " followed by upper-case hex pairs separated by
    // spaces.
    const QByteArray hexLine = "< " + defaultGroupFrame().toHex(' ').toUpper() + "\n";
    EXPECT_EQ(GroupFile::load(write("raw.bin", defaultGroupFrame())), SimGroup::builtInDefault());
    EXPECT_EQ(GroupFile::load(write("line.txt", hexLine)), SimGroup::builtInDefault());
    // Three hex bytes are too short for a frame and "hello" is not hex. Both throw
    // std::runtime_error, as does a missing file.
    EXPECT_THROW(GroupFile::load(write("short.txt", "01 02 03")), std::runtime_error);
    EXPECT_THROW(GroupFile::load(write("words.txt", "hello")), std::runtime_error);
    EXPECT_THROW(GroupFile::load(dir.filePath("missing")), std::runtime_error);
}

} // namespace
