/*
 * Keeps the description twice: as a std::string for what(), and as a QString with the number for
 * the operator's messages.
 */
#include "common/AppError.h"

AppError::AppError(int number, const QString& description)
    : std::runtime_error(description.toStdString()), number_(number), description_(description) {}

QString AppError::systemErrorText() const {
    return QStringLiteral("系统错误：") + QString::number(number_) + description_;
}
