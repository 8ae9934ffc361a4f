#pragma once

#include <QString>

struct CentralSettings;

// The settings window's connection test: connects with the settings as entered and makes the
// schema current, as the sender would, and says in one line how it went.
class CentralConnectionTest {
public:
    struct Outcome {
        bool connected = false;
        QString text;
    };

    // Blocks for up to the connection's time limit: run it off the window thread.
    static Outcome run(const CentralSettings& settings);
};
