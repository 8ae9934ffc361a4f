/*
 * Tests SimOptions::parse on argument lists made by splitting one line at spaces. It covers a line
 * using every option, the defaults and --help, and fourteen lines that must each throw
 * std::invalid_argument.
 */
#include "SimOptions.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

QStringList split(const char* line) {
    // Empty parts are dropped, so "" becomes an empty argument list.
    return QString::fromUtf8(line).split(u' ', Qt::SkipEmptyParts);
}

TEST(SimOptions, ReadsEveryOption) {
    const SimOptions o = SimOptions::parse(
        split("--link /tmp/t --fail 2,leakage,启动 --speed 20 --auto-start 1.5 --sysset s.mdb "
              "--group 7"));
    EXPECT_EQ(o.linkPath, "/tmp/t");
    EXPECT_DOUBLE_EQ(o.speed, 20.0);
    EXPECT_EQ(o.autoStartSeconds, 1.5);
    EXPECT_EQ(o.syssetPath, "s.mdb");
    EXPECT_EQ(o.groupNumber, 7);
    // Numbers given to --fail are 1 to 6, while fails takes a zero-based slot: "2" makes slot 1
    // fail, not slot 0. Kind names such as leakage or 启动 mark that kind failing in the slot asked
    // about.
    EXPECT_TRUE(o.failures.fails(1, ItemKind::Ground));
    EXPECT_TRUE(o.failures.fails(0, ItemKind::Leakage));
    EXPECT_TRUE(o.failures.fails(0, ItemKind::Startup));
    EXPECT_FALSE(o.failures.fails(0, ItemKind::Ground));
    EXPECT_FALSE(o.helpWanted);
}

TEST(SimOptions, DefaultsAndHelp) {
    const SimOptions plain = SimOptions::parse(split("--link x"));
    EXPECT_DOUBLE_EQ(plain.speed, 1.0);
    // Without --auto-start the value tests false, so no front-panel start is planned.
    EXPECT_FALSE(plain.autoStartSeconds);
    EXPECT_FALSE(plain.failures.fails(0, ItemKind::Ground));
    EXPECT_TRUE(SimOptions::parse(split("--help")).helpWanted);
}

TEST(SimOptions, RefusesWhatItCannotUse) {
    // --group needs --sysset and accepts at most 99. --sysset and --group-file exclude each other,
    // and unknown options or stray words are refused too.
    const char* cases[] = {
        "",                                   // no link
        "--link",                             // link without value
        "--link x --speed 0",                 // time standing still
        "--link x --speed fast",              //
        "--link x --speed inf",               //
        "--link x --auto-start -1",           //
        "--link x --fail 7",                  // no slot 7
        "--link x --fail 0",                  //
        "--link x --fail smoke",              // no such kind
        "--link x --group-file g --group 3",  // a row of no database
        "--link x --sysset s --group 100",    //
        "--link x --sysset s --group-file g", // two sources
        "--link x --colour red",              //
        "--link x stray",                     //
    };
    for (const char* line : cases) {
        EXPECT_THROW(SimOptions::parse(split(line)), std::invalid_argument) << line;
    }
}

} // namespace
