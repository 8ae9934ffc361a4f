#pragma once

#include "TesterCommand.h"

#include <vector>

// Cuts the PC's byte stream into commands however the bytes are split or merged: "#G", "#U",
// "#A", "#Z", "#S" and the 51 bytes that follow "#S". Anything else comes out as noise.
class CommandParser {
public:
    std::vector<TesterCommand> feed(const QByteArray& bytes);

private:
    enum class State { Command, AfterMark, ParameterFrame };

    void takeCommandByte(char byte);
    void takeCommandLetter(char letter, std::vector<TesterCommand>& out);
    void takeFrameByte(char byte, std::vector<TesterCommand>& out);
    void flushNoise(std::vector<TesterCommand>& out);

    State state_ = State::Command;
    QByteArray noise_;
    QByteArray frame_;
};
