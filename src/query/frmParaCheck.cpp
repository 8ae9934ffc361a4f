/*
 * Builds the query window at fixed twip positions and hands its conditions and button presses to a
 * RecordQuery, which does the work. Each handler calls the query and then showState, which enables
 * the buttons from the query's busy, file and browser state and fills the record display; the
 * query's changed signal calls showState again when work off the window thread ends. A pass is
 * followed in a progress dialog made at passStarted, moved on by passProgress and deleted at
 * passEnded. An added central source waits in otherSource_ and trades places with the source in
 * use when the source box changes.
 */
#include "query/frmParaCheck.h"

#include "common/AppState.h"
#include "common/BgrColour.h"
#include "common/Twips.h"
#include "common/UiFont.h"
#include "platform/DesignColours.h"
#include "platform/WidgetStyle.h"
#include "query/RecordQuery.h"
#include "query/RecordSource.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <climits>

namespace {

constexpr std::uint32_t kWindowColour = 0xF7D8B4;
constexpr std::uint32_t kFrameColour = 0xE2CBD8;
constexpr std::uint32_t kEntryTextColour = 0xFF0000;
constexpr std::uint32_t kPrintColour = 0xFFC0FF;
constexpr int kWidth = 9600;
constexpr int kHeight = 7200;
// Item row tops step down from kRowTop: slot 0 sits at 4260 and slot 2 at 4260 + 2 × 375 = 5010
// twips.
constexpr int kRowTop = 4260;
constexpr int kRowStep = 375;
// A pass that ends sooner than this shows no progress window.
constexpr int kPassShownAfterMs = 500;
// The form the date boxes take; the query also reads the forms the record display shows.
const QString kDatePlaceholder = QStringLiteral("20261214");

// A ruled line of the display area, in twips.
struct RuledLine {
    int x1;
    int y1;
    int x2;
    int y2;
    // Turned into a QColor by BgrColour each time the line is painted.
    std::uint32_t bgr;
    int width;
};

// Painted in this order on every paint. The vertical line at x 7350 runs from 3075 to the window's
// foot, left of the button column at 7680, and the record area's horizontal lines stop at that x.
constexpr RuledLine kLines[] = {
    {0, 3075, kWidth, 3075, 0xC00000, 2},  {7350, 3075, 7350, kHeight, 0xC00000, 2},
    {0, 3450, 7350, 3450, 0x800000, 2},    {0, 3825, 7350, 3825, 0x800000, 1},
    {0, 4200, 7350, 4200, 0x800000, 1},    {0, 4575, 7350, 4575, 0x008000, 1},
    {0, 4950, 7350, 4950, 0x008000, 1},    {0, 5325, 7350, 5325, 0x008000, 1},
    {0, 5700, 7350, 5700, 0x008000, 1},    {0, 6075, 7350, 6075, 0x008000, 1},
    {0, 6450, 7350, 6450, 0xC00000, 2},    {1140, 3480, 1140, 4200, 0x800000, 1},
    {5520, 3480, 5520, 4200, 0x800000, 1}, {4320, 3480, 4320, 6450, 0x800000, 1},
};

// The labels of one item row: left and width in twips, font size.
struct RowColumn {
    // Joined with the slot number by WidgetStyle::indexedName to name each label of the row.
    const char* name;
    int left;
    int width;
    double points;
};

// In RecordDisplay::RowLabel order.
constexpr RowColumn kRowColumns[RecordDisplay::kRowLabels] = {
    {"lbla", 75, 600, 12},     {"lblb", 780, 840, 12},    {"lblc", 1770, 825, 12},
    {"lbld", 2760, 600, 10.5}, {"lble", 3570, 675, 12},   {"lblf", 4440, 855, 12},
    {"lblg", 5400, 1080, 12},  {"lblh", 6600, 675, 10.5},
};

// Index 0 is empty so that indexes match lbl11 to lbl14; showCurrentRecord sets these only while a
// record is current.
const QString kCaptions[5] = {QString(), QStringLiteral("产品名称"), QStringLiteral("产品编号"),
                              QStringLiteral("型号规格"), QStringLiteral("测试日期")};

// Shared by the line edits and the pass box, so every entry field gets the same background and
// text colour.
void styleEntry(QWidget* entry, const QFont& font) {
    entry->setFont(font);
    WidgetStyle::setBackground(entry, DesignColours::kEntry);
    WidgetStyle::setTextColour(entry, kEntryTextColour);
}

// The rectangle is in twips and goes to WidgetStyle::place as left, top, width and height.
QLineEdit* makeEntry(QWidget* parent, const QString& name, QRect twips) {
    auto* entry = new QLineEdit(parent);
    entry->setObjectName(name);
    WidgetStyle::place(entry, twips.x(), twips.y(), twips.width(), twips.height());
    styleEntry(entry, UiFont::song(14.25));
    return entry;
}

} // namespace

frmParaCheck::frmParaCheck(std::unique_ptr<RecordSource> source, AppState& app, Prompter& prompter,
                           QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      app_(app), query_(new RecordQuery(std::move(source), prompter, this)) {
    // Frame1_ must be built before buildFurtherButtons puts the statistics button in it, and
    // connectControls must come after every widget it connects exists.
    setObjectName(QStringLiteral("frmParaCheck"));
    setWindowTitle(QStringLiteral("查询结果"));
    setFixedSize(Twips::toPixels(kWidth), Twips::toPixels(kHeight));
    setFont(UiFont::song(14.25, true));
    WidgetStyle::setBackground(this, kWindowColour);
    buildConditions();
    buildButtons();
    buildFurtherButtons();
    buildDisplay();
    connectControls();
    // Centred on the primary screen when there is one; without a screen the window stays where Qt
    // puts it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    // Cleared both in closeEvent and in the destructor, so a window destroyed without being closed
    // still clears it.
    app_.QueryWindowOpen = true;
}

// A lookup still under way when the window closes ends unheard: its busy pointer goes now.
frmParaCheck::~frmParaCheck() {
    // busy() means a busyPointer(true) was sent with no matching false, so the override cursor it
    // pushed is popped here.
    if (query_->busy()) {
        QGuiApplication::restoreOverrideCursor();
    }
    app_.QueryWindowOpen = false;
}

void frmParaCheck::buildConditions() {
    Frame1_ = new QFrame(this);
    Frame1_->setObjectName(QStringLiteral("Frame1"));
    WidgetStyle::place(Frame1_, 0, 0, 9615, 2775);
    WidgetStyle::setBackground(Frame1_, kFrameColour);
    const QFont captionFont = UiFont::song(15.75);
    WidgetStyle::label(Frame1_, QStringLiteral("Label1"), QStringLiteral("所查看文件的文件名："),
                       captionFont, QRect(135, 315, 3015, 375));
    txtRoad_ = makeEntry(Frame1_, QStringLiteral("txtRoad"), QRect(3015, 240, 4575, 450));
    // Read-only while the file source is in use; chooseSource makes it editable for the central
    // database, where the operator types the location.
    txtRoad_->setReadOnly(true);
    cmdOpen_ = WidgetStyle::button(Frame1_, QStringLiteral("cmdOpen"), QStringLiteral("打开"),
                                   UiFont::song(9), QRect(7695, 255, 525, 450), kPrintColour);
    WidgetStyle::label(Frame1_, QStringLiteral("Label3"), QStringLiteral("查询条件："), captionFont,
                       QRect(135, 795, 1800, 450));

    struct Condition {
        const char* caption;
        int checkLeft;
        int boxLeft;
        int top;
    };
    // Entry 0 is empty so that indexes match the names Check1 to Check6 and TXT1 to TXT6.
    const Condition conditions[QueryForm::kBoxes + 1] = {
        {},
        {"产品名称", 135, 1575, 1155},
        {"产品型号", 5055, 6495, 1155},
        {"产品编号", 135, 1575, 1635},
        {"条 形 码", 5055, 6495, 1635},
        {"测试日期", 120, 1575, 2115},
        {"是否合格", 5055, 6495, 2115},
    };
    // Each check box is as wide as the gap to its value field: Check1 runs from 135 to 1575, so it
    // is 1440 twips wide.
    for (int i = 1; i <= QueryForm::kBoxes; ++i) {
        const Condition& c = conditions[i];
        auto* check = new QCheckBox(QString::fromUtf8(c.caption), Frame1_);
        check->setObjectName(QStringLiteral("Check%1").arg(i));
        check->setFont(UiFont::song(14.25));
        // The caption may run up to the value field beside it.
        WidgetStyle::place(check, c.checkLeft, c.top, c.boxLeft - c.checkLeft, 405);
        Check_[static_cast<size_t>(i)] = check;
    }
    // Conditions 1 to 4 each get one 2700-twip field at their own position.
    for (int i : {1, 2, 3, 4}) {
        const Condition& c = conditions[i];
        TXT_[static_cast<size_t>(i)] =
            makeEntry(Frame1_, QStringLiteral("TXT%1").arg(i), QRect(c.boxLeft, c.top, 2700, 405));
    }
    // TXT5 and TXT6 are the two date fields side by side on the test-date row; the pass/fail
    // condition (6) uses CboPass_ rather than TXT6.
    TXT_[5] = makeEntry(Frame1_, QStringLiteral("TXT5"), QRect(1575, 2115, 1275, 405));
    TXT_[6] = makeEntry(Frame1_, QStringLiteral("TXT6"), QRect(2985, 2115, 1275, 405));
    for (int i : {5, 6}) {
        TXT_[static_cast<size_t>(i)]->setPlaceholderText(kDatePlaceholder);
    }
    CboPass_ = new QComboBox(Frame1_);
    CboPass_->setObjectName(QStringLiteral("CboPass"));
    WidgetStyle::place(CboPass_, 6495, 2115, 1425, 435);
    styleEntry(CboPass_, UiFont::song(15.75, true));
    CboPass_->addItems({QStringLiteral("不合格"), QStringLiteral("合  格")});
    // Index -1 leaves no entry chosen; form() then reads -1 as the pass entry.
    CboPass_->setCurrentIndex(-1);
    // TXT6 is disabled here too, and tick enables it only together with TXT5.
    for (int i = 1; i <= QueryForm::kBoxes; ++i) {
        TXT(i)->setEnabled(false);
    }
    CboPass_->setEnabled(false);
}

void frmParaCheck::buildButtons() {
    const QFont big = UiFont::song(15.75, true);
    Command2_ = WidgetStyle::button(this, QStringLiteral("Command2"), QStringLiteral("查  询"), big,
                                    QRect(7680, 3720, 1575, 615), DesignColours::kConfirm);
    cmdPrint_ = WidgetStyle::button(this, QStringLiteral("cmdPrint"), QStringLiteral("打  印"), big,
                                    QRect(7680, 4560, 1575, 615), kPrintColour);
    cmdPrintCurrent_ =
        WidgetStyle::button(this, QStringLiteral("cmdPrintCurrent"), QStringLiteral("打印当前"),
                            big, QRect(7680, 5400, 1575, 615), kPrintColour);
    // The exit button is the only button here left enabled from the start.
    cmdCancle_ =
        WidgetStyle::button(this, QStringLiteral("cmdCancle"), QStringLiteral("退出查询"),
                            UiFont::song(15, true), QRect(7680, 6240, 1575, 615), 0xFF8080);
    CmdPrevious_ =
        WidgetStyle::button(this, QStringLiteral("CmdPrevious"), QStringLiteral("上一条"), font(),
                            QRect(1080, 6600, 1500, 495), 0xFF8080);
    CmdNext_ = WidgetStyle::button(this, QStringLiteral("CmdNext"), QStringLiteral("下一条"),
                                   font(), QRect(4560, 6600, 1575, 495), 0x8080FF);
    // "打印当前" prints the record shown, so it waits for one rather than answer with an error.
    for (QPushButton* button : {CmdNext_, CmdPrevious_, Command2_, cmdPrint_, cmdPrintCurrent_}) {
        button->setEnabled(false);
    }
}

// The export, statistics and history buttons sit in space the window leaves free: beside the
// open button, above the query button and between the two browse buttons.
void frmParaCheck::buildFurtherButtons() {
    cmdStatistics_ =
        WidgetStyle::button(Frame1_, QStringLiteral("cmdStatistics"), QStringLiteral("统计分析"),
                            UiFont::song(9), QRect(8325, 255, 1170, 450), kPrintColour);
    cmdExportCsv_ =
        WidgetStyle::button(this, QStringLiteral("cmdExportCsv"), QStringLiteral("导出CSV"),
                            UiFont::song(12, true), QRect(7680, 3150, 1575, 495), kPrintColour);
    cmdHistory_ =
        WidgetStyle::button(this, QStringLiteral("cmdHistory"), QStringLiteral("产品履历"),
                            UiFont::song(12, true), QRect(2760, 6600, 1575, 495), kPrintColour);
    // Both wait for showState: export until a file has been opened, history until a record is
    // current.
    cmdExportCsv_->setEnabled(false);
    cmdHistory_->setEnabled(false);
    connect(cmdExportCsv_, &QPushButton::clicked, this, [this] { query_->exportCsv(); });
    // The statistics button is always enabled; it sends an empty path until a file has been
    // opened.
    connect(cmdStatistics_, &QPushButton::clicked, this, [this] {
        emit statisticsRequested(query_->fileOpened() ? query_->path() : QString());
    });
    connect(cmdHistory_, &QPushButton::clicked, this, &frmParaCheck::requestHistory);
}

void frmParaCheck::requestHistory() {
    // Does nothing when no record is shown; otherwise the record's barcode and product number go
    // out with the path of the source in use.
    if (const std::optional<TestRecord>& record = query_->browser().current()) {
        emit historyRequested(record->productBarcode, record->productNo, query_->path());
    }
}

void frmParaCheck::buildDisplay() {
    const QFont twelve = UiFont::song(12);
    // Only indexes 2 to 7 of lbl_ and 1 to 4 of lbl1_ are filled; the rest stay null.
    lbl_[6] = WidgetStyle::label(this, QStringLiteral("lbl6"), QString(), twelve,
                                 QRect(1920, 3105, 3825, 330));
    WidgetStyle::setTextColour(lbl_[6], 0xFF0000);
    lbl_[7] = WidgetStyle::label(this, QStringLiteral("lbl7"), QString(), UiFont::song(9),
                                 QRect(6480, 3150, 735, 255));
    WidgetStyle::setTextColour(lbl_[7], 0x0000FF);
    lblSeal_ = WidgetStyle::label(this, QStringLiteral("lblSeal"), QString(), UiFont::song(9),
                                  QRect(5805, 3150, 675, 255));
    const QRect captions[5] = {{},
                               {75, 3480, 975, 330},
                               {75, 3870, 975, 330},
                               {4440, 3480, 975, 330},
                               {4440, 3870, 975, 330}};
    for (int i = 1; i <= 4; ++i) {
        lbl1_[static_cast<size_t>(i)] = WidgetStyle::label(
            this, WidgetStyle::indexedName("lbl1", i), QString(), twelve, captions[i]);
    }
    const QRect values[6] = {{},
                             {},
                             {1215, 3480, 3030, 330},
                             {5640, 3480, 1575, 330},
                             {1215, 3840, 3030, 330},
                             {5640, 3840, 1575, 330}};
    for (int i = 2; i <= 5; ++i) {
        lbl_[static_cast<size_t>(i)] =
            WidgetStyle::label(this, QStringLiteral("lbl%1").arg(i), QString(), twelve, values[i]);
    }
    // Fills rows_ as [label][slot], while ReflashDisplay reads RecordDisplay rows as
    // [slot][label].
    for (int label = 0; label < RecordDisplay::kRowLabels; ++label) {
        const RowColumn& column = kRowColumns[label];
        for (int slot = 0; slot < kSlotCount; ++slot) {
            // Only the Verdict label of the first slot is moved, to x 6570; every other label
            // takes its column's left.
            const bool verdictOfFirstRow = label == RecordDisplay::Verdict && slot == 0;
            const int left = verdictOfFirstRow ? 6570 : column.left;
            rows_[static_cast<size_t>(label)][static_cast<size_t>(slot)] =
                WidgetStyle::label(this, WidgetStyle::indexedName(column.name, slot), QString(),
                                   UiFont::song(column.points),
                                   QRect(left, kRowTop + kRowStep * slot, column.width, 300));
        }
    }
}

void frmParaCheck::connectControls() {
    for (int i = 1; i <= QueryForm::kBoxes; ++i) {
        // i is captured by value, so each box reports its own index to tick.
        connect(Check(i), &QCheckBox::toggled, this, [this, i](bool checked) { tick(i, checked); });
    }
    connect(cmdOpen_, &QPushButton::clicked, this, &frmParaCheck::openFile);
    connect(Command2_, &QPushButton::clicked, this, &frmParaCheck::paracheck);
    connect(CmdNext_, &QPushButton::clicked, this, &frmParaCheck::next);
    connect(CmdPrevious_, &QPushButton::clicked, this, &frmParaCheck::previous);
    // Closing goes through closeEvent, which clears QueryWindowOpen.
    connect(cmdCancle_, &QPushButton::clicked, this, &QWidget::close);
    connect(cmdPrintCurrent_, &QPushButton::clicked, this,
            [this] { emit printCurrentRequested(query_->browser().current()); });
    connect(cmdPrint_, &QPushButton::clicked, this, &frmParaCheck::printAll);
    // Passed straight on; the records may be null when nothing has been looked up yet.
    connect(query_, &RecordQuery::readForPrinting, this, &frmParaCheck::printAllRequested);
    connect(query_, &RecordQuery::changed, this, &frmParaCheck::showState);
    connect(query_, &RecordQuery::passStarted, this, &frmParaCheck::showPass);
    // Progress that comes after the dialog is gone is dropped; the clamp keeps the value within
    // the dialog's maximum.
    connect(query_, &RecordQuery::passProgress, this, [this](qint64 done) {
        if (pass_) {
            pass_->setValue(static_cast<int>(std::min<qint64>(done, pass_->maximum())));
        }
    });
    // passEnded comes before the query tells the outcome, so the dialog is gone before any message
    // is shown.
    connect(query_, &RecordQuery::passEnded, this, [this] { delete pass_.data(); });
    // Override cursors stack: each true pushes one and each false pops one, so the two must pair,
    // as RecordQuery's Busy pairs them.
    connect(query_, &RecordQuery::busyPointer, this, [](bool busy) {
        if (busy) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        } else {
            QGuiApplication::restoreOverrideCursor();
        }
    });
}

QLabel* frmParaCheck::rowLabel(RecordDisplay::RowLabel label, int slot) const {
    // at() throws std::out_of_range for a label or slot outside the grid.
    return rows_.at(static_cast<size_t>(label)).at(static_cast<size_t>(slot));
}

// A ticked box opens its value fields; a cleared one empties them.
void frmParaCheck::tick(int index, bool checked) {
    // The pass/fail condition has no text field: ticking it picks QueryForm::kFailedEntry, and
    // clearing it goes back to no entry (-1).
    if (index == 6) {
        CboPass_->setEnabled(checked);
        CboPass_->setCurrentIndex(checked ? QueryForm::kFailedEntry : -1);
        return;
    }
    QLineEdit* box = TXT(index);
    box->setEnabled(checked);
    // The date condition owns both date fields, so TXT6 is enabled and cleared along with TXT5.
    if (index == 5) {
        TXT(6)->setEnabled(checked);
    }
    if (checked) {
        box->setFocus(Qt::OtherFocusReason);
        return;
    }
    // form() reads every field's text whether or not it is ticked, so an unticked field is emptied
    // here.
    box->clear();
    if (index == 5) {
        TXT(6)->clear();
    }
}

void frmParaCheck::openFile() {
    if (centralChosen_) {
        // For the central source the location is whatever the operator typed in txtRoad; otherwise
        // the file dialog is shown.
        query_->open(txtRoad_->text());
    } else {
        query_->cmdOpen();
    }
    // For a source that waits for a server the open only starts here, so this shows the busy
    // state; changed shows the outcome later.
    showState();
}

void frmParaCheck::addCentralSource(std::unique_ptr<RecordSource> central) {
    otherSource_ = std::move(central);
    cboSource_ = new QComboBox(Frame1_);
    cboSource_->setObjectName(QStringLiteral("cboSource"));
    // Entry 1 is the central database, the index chooseSource tests.
    cboSource_->addItems({QStringLiteral("记录文件"), QStringLiteral("中心数据库")});
    WidgetStyle::place(cboSource_, 8280, 255, 1245, 450);
    cboSource_->show();
    connect(cboSource_, &QComboBox::currentIndexChanged, this, &frmParaCheck::chooseSource);
}

void frmParaCheck::chooseSource(int entry) {
    const bool central = entry == 1;
    // Picking the source already in use changes nothing, so the two sources are never swapped back
    // by mistake.
    if (central == centralChosen_) {
        return;
    }
    // The query hands back the source it was using, and that source waits in otherSource_ with its
    // path kept by the query.
    otherSource_ = query_->swapSource(std::move(otherSource_));
    centralChosen_ = central;
    // Shows the path that came back with the newly chosen source.
    txtRoad_->setText(query_->path());
    txtRoad_->setReadOnly(!central);
    txtRoad_->setPlaceholderText(central ? QStringLiteral("工位名称（空为全部工位）") : QString());
}

void frmParaCheck::paracheck() {
    query_->paracheck(form());
    showState();
}

void frmParaCheck::next() {
    query_->CmdNext();
    showState();
}

void frmParaCheck::previous() {
    query_->CmdPrevious();
    showState();
}

// Printing reads the records by position and leaves the browser where it was; the display is
// shown again all the same, from the browser's own record. Records of a server are read whole
// first, and printed when they have come.
void frmParaCheck::printAll() {
    query_->printAll();
    showState();
}

// Not modal: the window goes on answering, and the buttons wait while the pass runs.
void frmParaCheck::showPass(const QString& what, qint64 total) {
    pass_ = new QProgressDialog(what, QStringLiteral("取消"), 0,
                                static_cast<int>(std::min<qint64>(total, INT_MAX)), this);
    pass_->setObjectName(QStringLiteral("passProgress"));
    pass_->setWindowTitle(windowTitle());
    // With neither auto-close nor auto-reset, reaching the maximum does not hide the dialog; it
    // stays until passEnded deletes it.
    pass_->setAutoClose(false);
    pass_->setAutoReset(false);
    // At its start, so that the wait before it shows counts from now.
    pass_->setValue(0);
    pass_->setMinimumDuration(kPassShownAfterMs);
    // Cancelling only tells the query to stop; the dialog goes when the pass has ended and
    // passEnded arrives.
    connect(pass_, &QProgressDialog::canceled, query_, &RecordQuery::cancelPass);
    // The query set its pass ending before it sent passStarted, so showState now finds it busy and
    // disables the buttons that would start more work.
    showState();
}

void frmParaCheck::takeBarcode(const QString& code) {
    // Ticking the barcode box first enables TXT4 through tick before the code is written into it.
    Check(4)->setChecked(true);
    TXT(4)->setText(code);
    for (int i : {1, 2, 3, 5, 6}) {
        Check(i)->setChecked(false);
    }
    // Unticking calls tick only for boxes that change, so every other field is also cleared
    // directly.
    for (int i : {1, 2, 3, 5, 6}) {
        TXT(i)->clear();
    }
    CboPass_->setCurrentIndex(-1);
    // Runs the query just as the query button would, including the refresh.
    paracheck();
}

QueryForm frmParaCheck::form() const {
    QueryForm form;
    // Copies all six boxes, ticked or not; RecordQuery takes its conditions from
    // form.conditions().
    for (int i = 1; i <= QueryForm::kBoxes; ++i) {
        form.Check[static_cast<size_t>(i)] = Check(i)->isChecked();
        form.TXT[static_cast<size_t>(i)] = TXT(i)->text();
    }
    form.passEntry = CboPass_->currentIndex();
    return form;
}

// While a lookup, a step or a pass is under way off the window thread, what would start another
// waits.
void frmParaCheck::showState() {
    const bool idle = !query_->busy();
    txtRoad_->setText(query_->path());
    lbl_[6]->setText(query_->countMessage());
    // Querying, printing and export need a file opened once and no lookup or pass under way.
    Command2_->setEnabled(idle && query_->fileOpened());
    cmdPrint_->setEnabled(idle && query_->fileOpened());
    cmdExportCsv_->setEnabled(idle && query_->fileOpened());
    // History and print-current do not wait on busy: they use the record already shown, which
    // stays until a step's record has come.
    cmdHistory_->setEnabled(query_->browser().current().has_value());
    cmdPrintCurrent_->setEnabled(query_->browser().current().has_value());
    const RecordBrowser& browser = query_->browser();
    CmdNext_->setEnabled(idle && browser.nextEnabled());
    CmdPrevious_->setEnabled(idle && browser.previousEnabled());
    showCurrentRecord();
}

// The record shown stays until the one a step waits for has come.
void frmParaCheck::showCurrentRecord() {
    const RecordBrowser& browser = query_->browser();
    for (int i = 1; i <= 4; ++i) {
        // Captions are blank while no record is current, so an empty display shows no headings.
        lbl1(i)->setText(browser.current() ? kCaptions[i] : QString());
    }
    // While a step waits for its record, the reading text stands in place of the position.
    lbl_[7]->setText(query_->stepping() ? QStringLiteral("读取中…") : browser.positionText());
    ReflashDisplay();
}

void frmParaCheck::ReflashDisplay() {
    const std::optional<TestRecord>& record = query_->browser().current();
    // With no current record a default RecordDisplay is shown, which sets every label from its
    // empty fields.
    const RecordDisplay display = record ? RecordDisplay::of(*record) : RecordDisplay();
    lbl(2)->setText(display.productName);
    lbl(3)->setText(display.productType);
    lbl(4)->setText(display.productNo);
    lbl(5)->setText(display.testDate);
    lblSeal_->setText(display.sealMark);
    WidgetStyle::setTextColour(lblSeal_, display.sealColour);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        for (int label = 0; label < RecordDisplay::kRowLabels; ++label) {
            rowLabel(RecordDisplay::RowLabel(label), slot)
                ->setText(
                    display.rows.at(static_cast<size_t>(slot)).at(static_cast<size_t>(label)));
        }
    }
}

void frmParaCheck::closeEvent(QCloseEvent* event) {
    app_.QueryWindowOpen = false;
    QWidget::closeEvent(event);
}

void frmParaCheck::paintEvent(QPaintEvent* event) {
    // The base class draws the background first, and the lines go on top, converted from twips to
    // pixels on every paint.
    QWidget::paintEvent(event);
    QPainter painter(this);
    for (const RuledLine& line : kLines) {
        painter.setPen(QPen(BgrColour::toColor(line.bgr), line.width));
        painter.drawLine(Twips::toPixels(line.x1), Twips::toPixels(line.y1),
                         Twips::toPixels(line.x2), Twips::toPixels(line.y2));
    }
}
