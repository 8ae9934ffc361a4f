#include "shell/ScannerFailureReport.h"

// Marked as told before the message goes out: the message's own event loop may activate the
// window again, and that activation must find the failure already told.
bool ScannerFailureReport::shouldTell(const ScannerLineSettings& settings) {
    if (toldFor_ == settings) {
        return false;
    }
    toldFor_ = settings;
    return true;
}

void ScannerFailureReport::clear() {
    toldFor_.reset();
}
