#include "richtext/RtfReader.h"

#include <gtest/gtest.h>

#include <random>

// Random and cut-short input must always give a result: no crash, no endless loop, no stray
// control characters in the text. A run that returns at all shows there was no hang.
namespace {

// A document with every construct the reader knows, so that cuts and mutations land in each.
const QByteArray kSample =
    "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}"
    "{\\colortbl ;\\red0\\green0\\blue0;\\red31\\green73\\blue125;}"
    "{\\*\\generator x;}{\\info{\\title t}}\\viewkind4\\uc1"
    "\\pard\\qc\\b\\fs36\\cf2 \\'b2\\'e2\\'ca\\'d4\\par"
    "\\pard\\plain\\fs21 a{\\i b{\\ul c}}\\u27979?\\uc2\\u-10179\\'b2\\'e2\\u-8704??\\tab d\\line e"
    "\\par{\\pict\\bin4 {}\\x}{\\field{\\*\\fldinst X}{\\fldrslt f}}\\~\\-\\_\\emdash"
    "\\trowd\\cellx100\\cellx200\\pard\\intbl g\\par h\\cell{\\b i}\\cell\\row"
    "\\pard j\xb2\xe2\\par}";

bool hasStrayControl(const RichDocument& document) {
    for (const QChar c : document.plainText()) {
        if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n')) {
            return true;
        }
    }
    return false;
}

class RtfNoise {
public:
    explicit RtfNoise(unsigned seed) : random_(seed) {}

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    // Mostly the characters RTF is made of, so the reader sees deep groups, escapes and words.
    QByteArray bytes(int count) {
        static const char alphabet[] = "{}\\\\\\'*uc0123456789-abfiqlrstpw ;\r\n";
        QByteArray out;
        for (int i = 0; i < count; ++i) {
            out.append(pick(0, 4) == 0 ? static_cast<char>(pick(0, 255))
                                       : alphabet[pick(0, sizeof alphabet - 2)]);
        }
        return out;
    }

    QByteArray mutated(QByteArray source) {
        const int changes = pick(1, 8);
        for (int i = 0; i < changes; ++i) {
            const int at = pick(0, int(source.size()) - 1);
            switch (pick(0, 2)) {
            case 0:
                source[at] = static_cast<char>(pick(0, 255));
                break;
            case 1:
                source.remove(at, pick(1, 6));
                break;
            default:
                source.insert(at, bytes(pick(1, 6)));
                break;
            }
        }
        return source;
    }

private:
    std::mt19937 random_;
};

} // namespace

TEST(RtfReaderFuzz, EveryCutOfAFullDocumentReadsAsIncomplete) {
    ASSERT_EQ(RtfReader::read(kSample).outcome, RtfReader::Outcome::Complete);
    for (qsizetype length = 0; length < kSample.size(); ++length) {
        const RtfReader::Result result = RtfReader::read(kSample.left(length));
        EXPECT_NE(result.outcome, RtfReader::Outcome::Complete) << length;
        EXPECT_FALSE(hasStrayControl(result.document)) << length;
    }
}

TEST(RtfReaderFuzz, MutatedDocumentsAlwaysGiveAResult) {
    RtfNoise noise(20240611);
    for (int round = 0; round < 20000; ++round) {
        const RtfReader::Result result = RtfReader::read(noise.mutated(kSample));
        EXPECT_FALSE(hasStrayControl(result.document)) << round;
    }
}

TEST(RtfReaderFuzz, RandomBytesAfterAnRtfHeaderAlwaysGiveAResult) {
    RtfNoise noise(7);
    for (int round = 0; round < 20000; ++round) {
        const RtfReader::Result result =
            RtfReader::read("{\\rtf1 " + noise.bytes(noise.pick(0, 400)));
        EXPECT_NE(result.outcome, RtfReader::Outcome::NotRtf) << round;
        EXPECT_FALSE(hasStrayControl(result.document)) << round;
    }
}
