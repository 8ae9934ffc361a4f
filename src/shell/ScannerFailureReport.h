#pragma once

#include <optional>

// What decides whether and where the serial scanner line is opened.
struct ScannerLineSettings {
    bool BarCode = false;
    int ScannersType = 0;
    int CommPort = 0;

    bool operator==(const ScannerLineSettings&) const = default;
};

// Tells the operator once that the scanner line will not open, not at every activation of the
// main window: a desktop that activates the window again when the message closes would otherwise
// never let the operator out. The next failure is told again once the line has opened, was no
// longer wanted, or is wanted with other settings.
class ScannerFailureReport {
public:
    // A failure to open under these settings: whether it is to be told now.
    bool shouldTell(const ScannerLineSettings& settings);
    // The line opened, or is no longer wanted: the next failure is news again.
    void clear();

private:
    std::optional<ScannerLineSettings> toldFor_;
};
