/*
 * Waits for the worker in rounds of bound_. run asks waitForIdle for the names of unfinished jobs,
 * and while any remain it asks the operator, through the text of question, whether to keep
 * waiting.
 */
#include "shell/ExitWait.h"

#include "platform/OrderedJobRunner.h"
#include "platform/Prompter.h"

#include <QDeadlineTimer>

ExitWait::ExitWait(OrderedJobRunner& worker, Prompter& prompter, std::chrono::milliseconds bound)
    : worker_(worker), prompter_(prompter), bound_(bound) {}

bool ExitWait::run() {
    for (;;) {
        // Each round gets a fresh deadline, so every Yes buys another full bound.
        const QStringList left = worker_.waitForIdle(QDeadlineTimer(bound_));
        if (left.isEmpty()) {
            return true;
        }
        if (prompter_.message(kInfoTitle, question(left), PromptIcon::Warning,
                              PromptButtons::YesNo) == PromptAnswer::No) {
            worker_.abandonPending();
            return false;
        }
    }
}

QString ExitWait::question(const QStringList& left) {
    QStringList lines{QStringLiteral("还有 %1 项工作没有完成：").arg(left.size())};
    lines.append(left.mid(0, kNamedLines));
    // With 13 jobs left, 10 are named and this line counts the other 3.
    if (left.size() > kNamedLines) {
        lines.append(QStringLiteral("……另有 %1 项").arg(left.size() - kNamedLines));
    }
    lines.append(QStringLiteral("继续等待吗？"));
    lines.append(QStringLiteral("选择“否”则退出程序，除正在进行的第一项外，以上工作都不再进行。"));
    return lines.join(QLatin1Char('\n'));
}
