#include "shell/ProductNumberStore.h"

#include "common/AppError.h"
#include "testinfo/ProductNumbering.h"

ProductNumberStore::ProductNumberStore(ProductNumbering& numbering, std::optional<SoftSet>& softSet,
                                       QObject* parent)
    : QObject(parent), numbering_(numbering), softSet_(softSet) {}

void ProductNumberStore::advance() {
    const std::optional<QString> number = numbering_.advance();
    if (!number) {
        return;
    }
    emit numberGiven(*number);
    if (const std::optional<QString> failure = storeNext()) {
        emit failed(*failure);
    }
}

std::optional<QString> ProductNumberStore::storeNext() {
    const std::optional<QString> next = numbering_.numberToStore();
    if (!next || !softSet_) {
        return std::nullopt;
    }
    try {
        softSet_->assign(QLatin1String(SoftSetField::ProductNo), *next);
        softSet_->store();
    } catch (const AppError& error) {
        return QStringLiteral("下一个产品编号 %1 没有保存：%2").arg(*next, error.description());
    }
    return std::nullopt;
}
