#include "central/CentralStatus.h"

QString CentralStatus::line() const {
    QString text = QStringLiteral("中心数据库：") +
                   (connected ? QStringLiteral("已连接") : QStringLiteral("未连接")) +
                   QStringLiteral("，待发 %1 条").arg(waiting);
    if (!lastError.isEmpty()) {
        text += QStringLiteral("，") + lastError;
    }
    return text;
}
