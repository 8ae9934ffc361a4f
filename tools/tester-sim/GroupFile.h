#pragma once

#include "SimGroup.h"

#include <QString>

// A group kept in a file as the parameter frame that carries it: either its 51 raw bytes or the
// same bytes as hex text, such as a "<" line copied from the simulator's transcript.
class GroupFile {
public:
    // Throws std::runtime_error when the file cannot be read or holds no valid frame.
    static SimGroup load(const QString& path);

private:
    static QByteArray frameFromHexText(const QByteArray& text);
};
