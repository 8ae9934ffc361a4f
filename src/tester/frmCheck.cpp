/*
 * Runs the self-check dialog around a SelfCheckRun. One single-shot timer is always armed for the
 * run's next due step. Each tick asks the run what to do: enable the start button, copy the main
 * window's result lines (read through the mainLines_ callback) and the tick count onto this
 * window, or finish and close. Closing stops the timer, finishes the run and announces the close
 * once. The destructor also finishes the run.
 */
#include "tester/frmCheck.h"

#include "common/Twips.h"
#include "common/UiFont.h"
#include "platform/DesignColours.h"
#include "platform/WidgetStyle.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <utility>

namespace {

constexpr std::uint32_t kWindowColour = 0xFBDAB4;
constexpr std::uint32_t kHeadingColour = 0xEED7BC;
constexpr std::uint32_t kLineColour = 0xE0E0E0;
constexpr int kResultsLeft = 2880;
constexpr int kResultsWidth = 6555;

} // namespace

frmCheck::frmCheck(SelfCheckRun::Send send, LineSource mainLines, QWidget* parent,
                   SelfCheckRun::Clock now)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      run_(std::move(send), std::move(now)), mainLines_(std::move(mainLines)) {
    setObjectName(QStringLiteral("frmCheck"));
    setWindowTitle(QStringLiteral("本机自检"));
    setFixedSize(Twips::toPixels(9600), Twips::toPixels(7200));
    WidgetStyle::setBackground(this, kWindowColour);
    buildInstructions();
    buildResults();
    buildButtons();
    tmrDelay_.setObjectName(QStringLiteral("tmrDelay"));
    tmrDelay_.setSingleShot(true);
    tmrDelay_.setTimerType(Qt::PreciseTimer);
    connect(&tmrDelay_, &QTimer::timeout, this, &frmCheck::tick);
    // Arms the first due step, such as enabling the start button, before anything is pressed; when
    // nothing is due the timer stays stopped.
    timeNextStep();
    // The window is centred only when a primary screen is reported.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

// A window that goes without closing (its owner ends first) still lets the tester go.
frmCheck::~frmCheck() {
    run_.finish();
}

void frmCheck::buildInstructions() {
    lblNote_[0] = WidgetStyle::label(this, WidgetStyle::indexedName("lblNote", 0),
                                     QStringLiteral("操作步骤:"), UiFont::xihei(18, true),
                                     QRect(240, 960, 2520, 495));
    const char* steps[3] = {"1.连接好测试盒，", "2.断开被测电器，",
                            "3.按开始键开始自检,按取消键返回。"};
    const int tops[3] = {1560, 2280, 3000};
    const int heights[3] = {615, 615, 1440};
    // Notes 1 to 3 follow heading 0; notes 4 and 5 are the result and progress headings set in
    // buildResults().
    for (int i = 0; i < 3; ++i) {
        QLabel* step = WidgetStyle::label(this, WidgetStyle::indexedName("lblNote", i + 1),
                                          QString::fromUtf8(steps[i]), UiFont::xihei(15.75),
                                          QRect(240, tops[i], 2520, heights[i]));
        step->setWordWrap(true);
        step->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        lblNote_[static_cast<size_t>(i + 1)] = step;
    }
}

void frmCheck::buildResults() {
    lblNote_[4] = WidgetStyle::label(this, WidgetStyle::indexedName("lblNote", 4),
                                     QStringLiteral("自检结果:"), UiFont::xihei(18, true),
                                     QRect(kResultsLeft, 960, kResultsWidth, 495));
    WidgetStyle::setBackground(lblNote_[4], kHeadingColour);
    // One top per mirrored line: this list must keep the same length as kMirroredLines.
    const int tops[SelfCheckRun::kMirroredLines] = {1560, 2280, 3000};
    for (int i = 0; i < SelfCheckRun::kMirroredLines; ++i) {
        QLabel* line = WidgetStyle::label(this, WidgetStyle::indexedName("lblResult", i), QString(),
                                          UiFont::song(21.75),
                                          QRect(kResultsLeft, tops[i], kResultsWidth, 615));
        WidgetStyle::setBackground(line, kLineColour);
        lblResult_[static_cast<size_t>(i)] = line;
    }
    lblNote_[5] = WidgetStyle::label(this, WidgetStyle::indexedName("lblNote", 5),
                                     QStringLiteral("自检进度:"), UiFont::xihei(18, true),
                                     QRect(kResultsLeft, 4080, kResultsWidth, 495));
    WidgetStyle::setBackground(lblNote_[5], kHeadingColour);
    prgCheck_ = new QProgressBar(this);
    prgCheck_->setObjectName(QStringLiteral("prgCheck"));
    // The bar's range matches the run's tick count, so mirror() can set run_.ticks() directly.
    prgCheck_->setRange(0, SelfCheckRun::kTicks);
    prgCheck_->setValue(0);
    WidgetStyle::place(prgCheck_, kResultsLeft, 4680, kResultsWidth, 465);
}

void frmCheck::buildButtons() {
    const QFont font = UiFont::song(26.25, true);
    cmdStart_ = WidgetStyle::button(this, QStringLiteral("cmdStart"), QStringLiteral("开始"), font,
                                    QRect(kResultsLeft, 5640, 2775, 900), DesignColours::kConfirm);
    // Start stays disabled until the run's tick returns EnableStart.
    cmdStart_->setEnabled(false);
    cmdCancle_ = WidgetStyle::button(
        this, QStringLiteral("cmdCancle"), QStringLiteral("取消"), font,
        QRect(kResultsLeft + kResultsWidth - 2775, 5640, 2775, 900), DesignColours::kCancel);
    connect(cmdStart_, &QPushButton::clicked, this, &frmCheck::start);
    // Cancel goes through close(), so closeEvent() carries out the same cleanup as the title-bar
    // close.
    connect(cmdCancle_, &QPushButton::clicked, this, &QWidget::close);
}

void frmCheck::tick() {
    switch (run_.tick()) {
    case SelfCheckRun::Step::EnableStart:
        cmdStart_->setEnabled(true);
        break;
    case SelfCheckRun::Step::Mirror:
        mirror();
        break;
    // The final lines are copied before closing. Returning skips re-arming the timer, which
    // closeEvent() has already stopped.
    case SelfCheckRun::Step::Finish:
        mirror();
        close();
        return;
    case SelfCheckRun::Step::None:
        break;
    }
    // Every step other than Finish re-arms the timer for whatever the run has due next.
    timeNextStep();
}

// The timer is set for the moment the run has something due; a timer that fires early only
// sets itself again for the rest.
void frmCheck::timeNextStep() {
    const qint64 due = run_.msUntilDue();
    // A negative wait means nothing is due, so the timer stops.
    if (due < 0) {
        tmrDelay_.stop();
        return;
    }
    tmrDelay_.start(static_cast<int>(due));
}

// Captions only: the lines keep their own colour.
void frmCheck::mirror() {
    for (int i = 0; i < SelfCheckRun::kMirroredLines; ++i) {
        lblResult(i)->setText(mainLines_(i));
    }
    prgCheck_->setValue(run_.ticks());
}

// Starting again restarts the period; the count goes on.
void frmCheck::start() {
    run_.start();
    // Whether cancel stays usable depends on the run once it has started.
    cmdCancle_->setEnabled(run_.cancelEnabled());
    timeNextStep();
}

void frmCheck::closeEvent(QCloseEvent* event) {
    tmrDelay_.stop();
    run_.finish();
    // close() may reach here more than once, from Finish and from cancel, so closed() is emitted
    // only on the first close.
    if (!closed_) {
        closed_ = true;
        emit closed();
    }
    event->accept();
}
