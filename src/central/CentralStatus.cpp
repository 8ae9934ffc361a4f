/*
 * Builds the one-line status in the operator's language, adding the set-aside count and last error
 * only when present.
 */
#include "central/CentralStatus.h"

QString CentralStatus::line() const {
    QString text =
        QStringLiteral("中心数据库：") +
        (connected ? QStringLiteral("已连接（%1）").arg(security) : QStringLiteral("未连接")) +
        QStringLiteral("，待发 %1 条").arg(waiting);
    if (setAside > 0) {
        text += QStringLiteral("，搁置 %1 条").arg(setAside);
    }
    if (!lastError.isEmpty()) {
        text += QStringLiteral("，") + lastError;
    }
    return text;
}
