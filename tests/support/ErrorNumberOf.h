#pragma once

#include "common/AppError.h"

#include <functional>

// The number of the AppError that an action raises, or 0 when it raises none.
inline int errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const AppError& error) {
        return error.number();
    }
    return 0;
}
