/*
 * Checks that StartUpSteps::run returns false when a step throws AppError, keeps the step's
 * description, and goes on running later steps. report() then shows all kept descriptions joined
 * by newlines in one warning, or nothing when every step succeeded.
 */
#include "shell/StartUpSteps.h"

#include "common/AppError.h"
#include "support/RecordingPrompter.h"

#include <gtest/gtest.h>

namespace {

// Only the description appears in the report.
void failWith(const char* description) {
    throw AppError(ErrorNumber::PortOpenFailed, QString::fromUtf8(description));
}

} // namespace

TEST(StartUpSteps, AFailedStepIsKeptAndTheNextStillRuns) {
    StartUpSteps steps;
    QStringList ran;
    EXPECT_FALSE(steps.run([] { failWith("串口 Com1 打不开"); }));
    EXPECT_TRUE(steps.run([&ran] { ran.append(QStringLiteral("scanner")); }));
    EXPECT_FALSE(steps.run([] { failWith("自动保存的文件路径为空。"); }));
    EXPECT_EQ(ran, QStringList{QStringLiteral("scanner")});

    RecordingPrompter prompter;
    steps.report(prompter);
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].title, QStringLiteral("系统信息"));
    EXPECT_EQ(prompter.shown[0].icon, PromptIcon::Warning);
    EXPECT_EQ(prompter.shown[0].text, QStringLiteral("串口 Com1 打不开\n自动保存的文件路径为空。"));
}

TEST(StartUpSteps, NothingIsToldWhenEveryStepSucceeded) {
    StartUpSteps steps;
    EXPECT_TRUE(steps.run([] {}));
    RecordingPrompter prompter;
    steps.report(prompter);
    EXPECT_TRUE(prompter.shown.isEmpty());
}
