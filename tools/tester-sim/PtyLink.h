#pragma once

#include <string>

// The simulator's serial line: a raw pseudo-terminal whose device is reached through a symbolic
// link at a path of the caller's choice. The link lives exactly as long as this object.
class PtyLink {
public:
    // Throws std::runtime_error when the terminal cannot be made or the path holds something
    // other than a (stale) symbolic link.
    explicit PtyLink(std::string linkPath);
    ~PtyLink();
    PtyLink(const PtyLink&) = delete;
    PtyLink& operator=(const PtyLink&) = delete;

    // The instrument's end: non-blocking, read for commands and written with frames.
    int masterFd() const { return master_; }
    const std::string& devicePath() const { return devicePath_; }
    const std::string& linkPath() const { return linkPath_; }

private:
    void openTerminal();
    void placeLink();
    void removeOwnLink() const;

    std::string linkPath_;
    std::string devicePath_;
    int master_ = -1;
    // Held open so that the master end never sees a hang-up while the PC has the line closed.
    int slave_ = -1;
};
