/*
 * Forwards each call to the real file store; a record write first passes the write gate, and an
 * opening passes its own gate only while holdOpenings is set.
 */
#include "HeldRecordStore.h"

bool HeldRecordStore::open(const QString& path, const QString& templatePath) {
    if (holdOpenings) {
        openings.pass();
    }
    return real_.open(path, templatePath);
}

void HeldRecordStore::close() {
    real_.close();
}

QString HeldRecordStore::openPath() const {
    return real_.openPath();
}

std::optional<QString> HeldRecordStore::lastKey() {
    return real_.lastKey();
}

SealLink HeldRecordStore::WriteRecord(const TestRecord& test) {
    gate.pass();
    return real_.WriteRecord(test);
}
