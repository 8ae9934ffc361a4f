#include "tester/frmCheck.h"

#include "common/Twips.h"
#include "common/UiFont.h"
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
constexpr std::uint32_t kStartColour = 0xFFC0C0;
constexpr std::uint32_t kCancelColour = 0xFFC0FF;
constexpr int kResultsLeft = 2880;
constexpr int kResultsWidth = 6555;

QString indexed(const char* name, int index) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption,
                        std::uint32_t bgr, QRect twips) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setFont(UiFont::song(26.25, true));
    WidgetStyle::place(button, twips.x(), twips.y(), twips.width(), twips.height());
    WidgetStyle::setBackground(button, bgr);
    return button;
}

} // namespace

frmCheck::frmCheck(SelfCheckRun::Send send, LineSource mainLines, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      run_(std::move(send)), mainLines_(std::move(mainLines)) {
    setObjectName(QStringLiteral("frmCheck"));
    setWindowTitle(QStringLiteral("本机自检"));
    setFixedSize(Twips::toPixels(9600), Twips::toPixels(7200));
    WidgetStyle::setBackground(this, kWindowColour);
    buildInstructions();
    buildResults();
    buildButtons();
    tmrDelay_.setObjectName(QStringLiteral("tmrDelay"));
    connect(&tmrDelay_, &QTimer::timeout, this, &frmCheck::tick);
    tmrDelay_.start(SelfCheckRun::kReadyDelayMs);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

// A window that goes without closing (its owner ends first) still lets the tester go.
frmCheck::~frmCheck() {
    run_.finish();
}

void frmCheck::buildInstructions() {
    lblNote_[0] = WidgetStyle::label(this, indexed("lblNote", 0), QStringLiteral("操作步骤:"),
                                     UiFont::xihei(18, true), QRect(240, 960, 2520, 495));
    const char* steps[3] = {"1.连接好测试盒，", "2.断开被测电器，",
                            "3.按开始键开始自检,按取消键返回。"};
    const int tops[3] = {1560, 2280, 3000};
    const int heights[3] = {615, 615, 1440};
    for (int i = 0; i < 3; ++i) {
        QLabel* step =
            WidgetStyle::label(this, indexed("lblNote", i + 1), QString::fromUtf8(steps[i]),
                               UiFont::xihei(15.75), QRect(240, tops[i], 2520, heights[i]));
        step->setWordWrap(true);
        step->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        lblNote_[static_cast<size_t>(i + 1)] = step;
    }
}

void frmCheck::buildResults() {
    lblNote_[4] =
        WidgetStyle::label(this, indexed("lblNote", 4), QStringLiteral("自检结果:"),
                           UiFont::xihei(18, true), QRect(kResultsLeft, 960, kResultsWidth, 495));
    WidgetStyle::setBackground(lblNote_[4], kHeadingColour);
    const int tops[SelfCheckRun::kMirroredLines] = {1560, 2280, 3000};
    for (int i = 0; i < SelfCheckRun::kMirroredLines; ++i) {
        QLabel* line =
            WidgetStyle::label(this, indexed("lblResult", i), QString(), UiFont::song(21.75),
                               QRect(kResultsLeft, tops[i], kResultsWidth, 615));
        WidgetStyle::setBackground(line, kLineColour);
        lblResult_[static_cast<size_t>(i)] = line;
    }
    lblNote_[5] =
        WidgetStyle::label(this, indexed("lblNote", 5), QStringLiteral("自检进度:"),
                           UiFont::xihei(18, true), QRect(kResultsLeft, 4080, kResultsWidth, 495));
    WidgetStyle::setBackground(lblNote_[5], kHeadingColour);
    prgCheck_ = new QProgressBar(this);
    prgCheck_->setObjectName(QStringLiteral("prgCheck"));
    prgCheck_->setRange(0, SelfCheckRun::kTicks);
    prgCheck_->setValue(0);
    WidgetStyle::place(prgCheck_, kResultsLeft, 4680, kResultsWidth, 465);
}

void frmCheck::buildButtons() {
    cmdStart_ = makeButton(this, "cmdStart", QStringLiteral("开始"), kStartColour,
                           QRect(kResultsLeft, 5640, 2775, 900));
    cmdStart_->setEnabled(false);
    cmdCancle_ = makeButton(this, "cmdCancle", QStringLiteral("取消"), kCancelColour,
                            QRect(kResultsLeft + kResultsWidth - 2775, 5640, 2775, 900));
    connect(cmdStart_, &QPushButton::clicked, this, &frmCheck::start);
    connect(cmdCancle_, &QPushButton::clicked, this, &QWidget::close);
}

void frmCheck::tick() {
    switch (run_.tick()) {
    case SelfCheckRun::Step::EnableStart:
        tmrDelay_.stop();
        cmdStart_->setEnabled(true);
        break;
    case SelfCheckRun::Step::Mirror:
        mirror();
        break;
    case SelfCheckRun::Step::Finish:
        mirror();
        close();
        break;
    case SelfCheckRun::Step::None:
        break;
    }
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
    cmdCancle_->setEnabled(run_.cancelEnabled());
    tmrDelay_.start(SelfCheckRun::kTickMs);
}

void frmCheck::closeEvent(QCloseEvent* event) {
    tmrDelay_.stop();
    run_.finish();
    if (!closed_) {
        closed_ = true;
        emit closed();
    }
    event->accept();
}
