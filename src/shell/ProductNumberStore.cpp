#include "shell/ProductNumberStore.h"

#include "common/AppError.h"
#include "platform/Database.h"
#include "platform/OrderedJobRunner.h"
#include "settings/Defaults.h"
#include "testinfo/ProductNumbering.h"

#include <QPointer>

ProductNumberStore::ProductNumberStore(ProductNumbering& numbering, std::optional<SoftSet>& softSet,
                                       OrderedJobRunner& worker, QString settingsPath,
                                       QObject* parent)
    : QObject(parent), numbering_(numbering), softSet_(softSet), worker_(worker),
      settingsPath_(std::move(settingsPath)) {}

// The row the window thread reads takes the number at once, so that the test-information window
// opened meanwhile shows it; the disk gets it on the worker, through a connection of its own.
void ProductNumberStore::advance() {
    const std::optional<QString> number = numbering_.advance();
    if (!number) {
        return;
    }
    emit numberGiven(*number);
    const std::optional<QString> next = assignNext();
    if (!next) {
        return;
    }
    worker_.post(
        QStringLiteral("保存下一个产品编号 %1").arg(*next),
        [self = QPointer(this), path = settingsPath_, next = *next]() -> OrderedJobRunner::Outcome {
            try {
                storeOnWorker(path, next);
                return {};
            } catch (const AppError& error) {
                return [self, text = failureText(next, error.description())] {
                    if (self) {
                        emit self->failed(text);
                    }
                };
            }
        });
}

std::optional<QString> ProductNumberStore::storeNext() {
    const std::optional<QString> next = assignNext();
    if (!next) {
        return std::nullopt;
    }
    try {
        softSet_->store();
    } catch (const AppError& error) {
        return failureText(*next, error.description());
    }
    return std::nullopt;
}

// The next number while numbering gives one, put into the row the window thread reads.
std::optional<QString> ProductNumberStore::assignNext() {
    const std::optional<QString> next = numbering_.numberToStore();
    if (!next || !softSet_) {
        return std::nullopt;
    }
    softSet_->assign(QLatin1String(SoftSetField::ProductNo), *next);
    return next;
}

void ProductNumberStore::storeOnWorker(const QString& settingsPath, const QString& next) {
    Database settings;
    settings.open(settingsPath, Defaults::databasePassword());
    SoftSet row(settings);
    row.assign(QLatin1String(SoftSetField::ProductNo), next);
    row.store();
}

QString ProductNumberStore::failureText(const QString& next, const QString& reason) {
    return QStringLiteral("下一个产品编号 %1 没有保存：%2").arg(next, reason);
}
