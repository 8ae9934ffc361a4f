/*
 * Checks that a failing scanner line is reported once per line setting, reported again when the
 * setting changes or returns, and reported again after clear().
 */
#include "shell/ScannerFailureReport.h"

#include <gtest/gtest.h>

TEST(ScannerFailureReport, TellsAFailureOnceUntilTheLineOpensOrItsSettingsChange) {
    ScannerFailureReport report;
    const ScannerLineSettings com2{true, 0, 2};
    EXPECT_TRUE(report.shouldTell(com2));
    EXPECT_FALSE(report.shouldTell(com2));
    EXPECT_FALSE(report.shouldTell(com2));

    EXPECT_TRUE(report.shouldTell({true, 0, 3})) << "another port";
    EXPECT_TRUE(report.shouldTell(com2)) << "and back";

    report.clear();
    EXPECT_TRUE(report.shouldTell(com2)) << "failing again after the line had opened";
}
