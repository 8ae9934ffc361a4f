/*
 * Turns argv, without the program name, into QStrings decoded from the local encoding, and rejects
 * bad options by throwing std::invalid_argument.
 */
#include "common/CommandLine.h"

#include <stdexcept>

QStringList CommandLine::arguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

void CommandLine::refuse(const QString& message) {
    throw std::invalid_argument(message.toStdString());
}
