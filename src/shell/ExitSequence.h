#pragma once

struct AppState;
class OrderedJobRunner;
class ProductNumberStore;
class Prompter;
class QString;
class RecordSaving;
class TestRun;

// The exit procedure up to the end of the program: refused while a started test runs, asked
// otherwise, and on approval the end-of-test work still queued is waited for (ExitWait), then the
// next product number and the autosave settings are stored, each failure told without holding
// the exit up. It decides from the test run and the record saving, never from what a button of
// the main window shows.
class ExitSequence {
public:
    ExitSequence(const AppState& app, const TestRun& run, const RecordSaving& saving,
                 ProductNumberStore& productNumbers, OrderedJobRunner& endOfTest,
                 Prompter& prompter);

    // True when the operator approved the end of the program; what could not be stored on the
    // way has been told by then.
    bool ExitProcedure();

private:
    void writeExitSettings();
    void warn(const QString& text);

    const AppState& app_;
    const TestRun& run_;
    const RecordSaving& saving_;
    ProductNumberStore& productNumbers_;
    OrderedJobRunner& endOfTest_;
    Prompter& prompter_;
};
