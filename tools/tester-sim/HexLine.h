#pragma once

#include <QByteArray>
#include <string>

// One line of the simulator's transcript: a direction mark and the bytes in hex, "> 59 00 53".
class HexLine {
public:
    static std::string format(char direction, const QByteArray& bytes);
};
