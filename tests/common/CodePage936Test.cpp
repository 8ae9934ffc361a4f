/*
 * Checks GBK conversion: exact bytes, round trips, errors on unencodable text, and replacement on
 * bad bytes.
 */
#include "common/AppError.h"
#include "common/CodePage936.h"

#include <gtest/gtest.h>

TEST(CodePage936, EncodesChineseAndAsciiAsGbkBytes) {
    EXPECT_EQ(CodePage936::encode(QStringLiteral("接地A1")), QByteArray("\xBD\xD3\xB5\xD8"
                                                                       "A1"));
    // Empty text encodes to no bytes.
    EXPECT_EQ(CodePage936::encode(QString()), QByteArray());
}

TEST(CodePage936, RoundTripsEveryCharacterOfTheUserInterface) {
    const QString text = QStringLiteral("安全性能综合测试仪 接地绝缘耐压泄漏功率启动 mΩ MΩ ±");
    EXPECT_EQ(CodePage936::decode(CodePage936::encode(text)), text);
}

// Encoding must throw an AppError with EncodingFailed and a description rather than substituting a
// character. `canEncode` must agree beforehand.
TEST(CodePage936, CharacterOutsideGbkIsAnErrorNotAQuestionMark) {
    const QString emoji = QString::fromUtf8("A\xF0\x9F\x98\x80");
    EXPECT_FALSE(CodePage936::canEncode(emoji));
    try {
        CodePage936::encode(emoji);
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), ErrorNumber::EncodingFailed);
        EXPECT_FALSE(e.description().isEmpty());
    }
}

// The lone invalid byte becomes one replacement character, and the valid bytes around it still
// decode.
TEST(CodePage936, InvalidBytesDecodeToReplacementAndTheRestSurvives) {
    const QString text = CodePage936::decode(QByteArray("a\xFF"
                                                        "b\xBD\xD3"));
    EXPECT_EQ(text, QString::fromUtf8("a\xEF\xBF\xBD"
                                      "b接"));
}
