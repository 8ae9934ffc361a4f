/*
 * Returns the TESTER_BUILD_VERSION text fixed at build time, and the one-line --version answer
 * ending in a newline.
 */
#include "common/BuildVersion.h"

#include "BuildVersionText.h"

QString BuildVersion::text() {
    return QStringLiteral(TESTER_BUILD_VERSION);
}

QString BuildVersion::line(const QString& program) {
    return program + QLatin1Char(' ') + text() + QLatin1Char('\n');
}
