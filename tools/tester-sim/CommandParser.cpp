/*
 * Splits the PC's byte stream into tester commands with a three-state machine that gives the same
 * result however the bytes are chunked. Plain bytes collect as noise until a '#' mark. The letter
 * after the mark either names a command or turns mark and letter into noise. A download command
 * switches to gathering a fixed-length parameter frame. The state, pending noise and a partial
 * frame stay in the object between feed calls, so a command or frame split across chunks completes
 * on a later call, and noise is emitted ahead of the command that ends it.
 */
#include "CommandParser.h"

#include "SimGroup.h"

#include <optional>

namespace {
constexpr char kCommandMark = '#';

// Maps the letter after the mark to its command; any other letter, including a second '#', gives
// nullopt.
std::optional<TesterCommand::Type> commandOf(char letter) {
    switch (letter) {
    case 'G':
        return TesterCommand::Type::Start;
    case 'U':
        return TesterCommand::Type::Stop;
    case 'A':
        return TesterCommand::Type::SelfCheckMode;
    case 'Z':
        return TesterCommand::Type::SelfCheckBegin;
    case 'S':
        return TesterCommand::Type::Download;
    default:
        return std::nullopt;
    }
}
} // namespace

std::vector<TesterCommand> CommandParser::feed(const QByteArray& bytes) {
    std::vector<TesterCommand> out;
    for (const char byte : bytes) {
        switch (state_) {
        case State::Command:
            takeCommandByte(byte);
            break;
        case State::AfterMark:
            takeCommandLetter(byte, out);
            break;
        case State::ParameterFrame:
            takeFrameByte(byte, out);
            break;
        }
    }
    // Noise is reported per chunk; a lone "#" at the end may still become a command.
    flushNoise(out);
    return out;
}

void CommandParser::takeCommandByte(char byte) {
    if (byte == kCommandMark) {
        state_ = State::AfterMark;
        return;
    }
    noise_.append(byte);
}

void CommandParser::takeCommandLetter(char letter, std::vector<TesterCommand>& out) {
    const auto type = commandOf(letter);
    if (!type) {
        // A second mark may begin the real command; anything else was noise with its mark.
        noise_.append(kCommandMark);
        // Example "##G": the first '#' moves to AfterMark, the second puts one '#' into noise and
        // stays in AfterMark, then 'G' emits that noise followed by Start.
        if (letter != kCommandMark) {
            noise_.append(letter);
            state_ = State::Command;
        }
        return;
    }
    // Flushed first so that output keeps the order of the input: noise before the command that
    // followed it.
    flushNoise(out);
    const char bytes[] = {kCommandMark, letter};
    out.push_back({*type, QByteArray(bytes, sizeof bytes)});
    // Only Download is followed by a parameter frame; every other command goes back to plain
    // command bytes.
    state_ = *type == TesterCommand::Type::Download ? State::ParameterFrame : State::Command;
}

void CommandParser::takeFrameByte(char byte, std::vector<TesterCommand>& out) {
    frame_.append(byte);
    // Bytes gather across feed calls until kFrameBytes (51) are held, and no mark is looked for
    // meanwhile, so a '#' inside the frame is data; the frame is not checked here.
    if (frame_.size() < SimGroup::kFrameBytes) {
        return;
    }
    out.push_back({TesterCommand::Type::ParameterFrame, frame_});
    frame_.clear();
    state_ = State::Command;
}

void CommandParser::flushNoise(std::vector<TesterCommand>& out) {
    if (noise_.isEmpty()) {
        return;
    }
    out.push_back({TesterCommand::Type::Noise, noise_});
    noise_.clear();
}
