#pragma once

#include "tester/SelfCheckRun.h"

#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

// The self-check window "本机自检": the operator's instructions, a mirror of the main window's
// first three result lines and the progress of the check. SelfCheckRun decides what happens; the
// window shows it and keeps the timer.
class frmCheck : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNotes = 6;
    // The caption of one of the main window's result lines.
    using LineSource = std::function<QString(int line)>;

    frmCheck(SelfCheckRun::Send send, LineSource mainLines, QWidget* parent = nullptr,
             SelfCheckRun::Clock now = &SelfCheckRun::steadyClock);
    ~frmCheck() override;

    QLabel* lblNote(int index) const { return lblNote_.at(static_cast<size_t>(index)); }
    QLabel* lblResult(int index) const { return lblResult_.at(static_cast<size_t>(index)); }
    QProgressBar* prgCheck() const { return prgCheck_; }
    QPushButton* cmdStart() const { return cmdStart_; }
    QPushButton* cmdCancle() const { return cmdCancle_; }
    const SelfCheckRun& run() const { return run_; }
    // Fires once, when the run has something due: the end of the wait, then each period.
    QTimer& tmrDelay() { return tmrDelay_; }

signals:
    // The window has closed, whichever way; the tester has been told to leave self-check mode.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildInstructions();
    void buildResults();
    void buildButtons();
    void tick();
    void start();
    void mirror();
    void timeNextStep();

    SelfCheckRun run_;
    LineSource mainLines_;
    QTimer tmrDelay_;
    std::array<QLabel*, kNotes> lblNote_{};
    std::array<QLabel*, SelfCheckRun::kMirroredLines> lblResult_{};
    QProgressBar* prgCheck_ = nullptr;
    QPushButton* cmdStart_ = nullptr;
    QPushButton* cmdCancle_ = nullptr;
    bool closed_ = false;
};
