/*
 * Forwards each store call to the real file store while a WithoutPermissionOverride is held for
 * that call, so the work runs with an operator's rights on whichever thread makes the call.
 */
#include "OperatorRecordStore.h"

#include "support/WithoutPermissionOverride.h"

bool OperatorRecordStore::open(const QString& path, const QString& templatePath) {
    WithoutPermissionOverride asOperator;
    return real_.open(path, templatePath);
}

void OperatorRecordStore::close() {
    WithoutPermissionOverride asOperator;
    real_.close();
}

// The one call made without the guard.
QString OperatorRecordStore::openPath() const {
    return real_.openPath();
}

std::optional<QString> OperatorRecordStore::lastKey() {
    WithoutPermissionOverride asOperator;
    return real_.lastKey();
}

SealLink OperatorRecordStore::WriteRecord(const TestRecord& test) {
    WithoutPermissionOverride asOperator;
    return real_.WriteRecord(test);
}
