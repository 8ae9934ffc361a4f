#pragma once

#include <QByteArray>

// One thing taken from the PC's byte stream: a two-character command, the parameter frame that
// follows "#S", or bytes that belong to neither.
struct TesterCommand {
    enum class Type { Start, Stop, SelfCheckMode, SelfCheckBegin, Download, ParameterFrame, Noise };

    Type type = Type::Noise;
    QByteArray bytes;

    bool operator==(const TesterCommand&) const = default;
};
