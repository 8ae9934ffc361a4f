/*
 * Lets the user pick a record database (.mdb), a date range and optional product name, type and
 * line filters, then starts a StatisticsRun and shows the YieldFigures it delivers in two tables
 * and two charts. The run's stageDone signal advances the progress bar; finished, failed and
 * cancelled all return the buttons to idle through showRunning. Any change of file, dates or
 * filters calls forgetFigures, which cancels the run and clears figures_, the tables and the
 * charts, so the figures shown always match the current scope. The two export buttons write the
 * chart area as PNG or the figures as CSV, and are enabled only while figures_ holds a result.
 */
#include "statistics/frmStatistics.h"

#include "common/AppError.h"
#include "common/UiFont.h"
#include "platform/Prompter.h"
#include "platform/WidgetStyle.h"
#include "query/ReplacingSaveDialog.h"
#include "statistics/FiguresTable.h"
#include "statistics/StatisticsRun.h"
#include "statistics/YieldCalculator.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScatterSeries>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {
// Display format of the date pickers only; scope turns the chosen dates into yyyyMMdd text.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
// Both tables get this many columns; a row with fewer texts leaves its later cells empty.
constexpr int kTableColumns = 8;
// Pixels added to the font height for each table row.
constexpr int kRowPadding = 6;
// The failure table's heading and a row for each kind, codes 1 to 6.
constexpr int kFailureRows = kItemKindCodes;
// Diameter of the pass-rate points, in pixels.
constexpr double kMarkerSize = 8;
// Labels under the pass-rate chart: at most this many, so that none is cut short.
constexpr qsizetype kMostPeriodLabels = 6;
// "yyyy-MM-dd" from its month on.
constexpr qsizetype kMonthInDate = 5;
// The bar chart's count axis steps by a round number: at most this many steps up the axis.
constexpr int kMostCountSteps = 5;
// Thirty days up to today, the range a quality review usually looks at.
constexpr int kDefaultDays = 30;

// Each make helper gives its widget an object name, so it can be found with findChild.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

QLineEdit* makeEntry(QWidget* parent, const char* name) {
    auto* entry = new QLineEdit(parent);
    entry->setObjectName(QLatin1String(name));
    return entry;
}

// A calendar popup, and the same display format for both date pickers.
QDateEdit* makeDate(QWidget* parent, const char* name, QDate date) {
    auto* edit = new QDateEdit(date, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setDisplayFormat(kDateFormat);
    edit->setCalendarPopup(true);
    return edit;
}

// Text typed into a scope field; an empty field asks for nothing.
std::optional<QString> asked(const QLineEdit* entry) {
    // Trimmed, so a field holding only spaces asks for nothing as well.
    const QString text = entry->text().trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// A table of figures: rows as high as their text, no headers, read only.
QTableWidget* makeTable(QWidget* parent, const char* name) {
    auto* table = new QTableWidget(0, kTableColumns, parent);
    table->setObjectName(QLatin1String(name));
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The failure table's fixed height in the constructor is computed from this same row height.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + kRowPadding);
    return table;
}

void fill(QTableWidget* table, const QList<QStringList>& rows) {
    // clearContents deletes the old items; setRowCount then fits the table to the new rows.
    table->clearContents();
    table->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            table->setItem(r, c, new QTableWidgetItem(rows[r][c]));
        }
    }
    // Column widths have to be set here, before fitTableWidth reads them.
    table->resizeColumnsToContents();
}

QChartView* makeChartView(QWidget* parent, const char* name, QChart* chart) {
    // No legend; each chart's title says what it shows.
    chart->legend()->hide();
    chart->setTitleFont(UiFont::song(11, true));
    auto* view = new QChartView(chart, parent);
    view->setObjectName(QLatin1String(name));
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(420, 240);
    return view;
}
} // namespace

frmStatistics::frmStatistics(const QString& password, Prompter& prompter, QWidget* parent)
    : QWidget(parent, Qt::Window), prompter_(prompter), run_(new StatisticsRun(password, this)) {
    setObjectName(QStringLiteral("frmStatistics"));
    setWindowTitle(QStringLiteral("统计分析"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(UiFont::song(10.5));
    tblFigures_ = makeTable(this, "tblFigures");
    tblFailures_ = makeTable(this, "tblFailures");
    // Room for the heading and every kind, so that the failures never scroll, however many
    // periods the table above holds.
    tblFailures_->setFixedHeight(2 * tblFailures_->frameWidth() +
                                 kFailureRows *
                                     tblFailures_->verticalHeader()->defaultSectionSize());
    // The fixed height already holds every row, so a scroll bar would only take width.
    tblFailures_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* tables = new QVBoxLayout;
    tables->addWidget(tblFigures_, 1);
    tables->addWidget(tblFailures_);
    auto* body = new QHBoxLayout;
    body->addLayout(tables);
    // Only the charts stretch sideways; the tables get the minimum width that fitTableWidth sets.
    body->addWidget(buildCharts(), 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildFileRow());
    layout->addWidget(buildScopeRow());
    layout->addWidget(buildButtonRow());
    layout->addLayout(body, 1);
    connect(run_, &StatisticsRun::stageDone, this, &frmStatistics::showStage);
    connect(run_, &StatisticsRun::finished, this, &frmStatistics::showFigures);
    connect(run_, &StatisticsRun::failed, this, &frmStatistics::showFailure);
    // A cancelled run only unlocks the buttons: the figures shown before it, and their exports,
    // stay as they were.
    connect(run_, &StatisticsRun::cancelled, this, [this] { showRunning(false); });
    // New dates or filters make the shown figures stale, so they are dropped at once.
    for (QDateEdit* date : {dtpFirst_, dtpLast_}) {
        connect(date, &QDateEdit::dateChanged, this, &frmStatistics::forgetFigures);
    }
    for (QLineEdit* filter : {txtProductName_, txtProductType_, txtLineNo_}) {
        connect(filter, &QLineEdit::textChanged, this, &frmStatistics::forgetFigures);
    }
    // Starts idle: no file is chosen yet, so Run stays disabled.
    showRunning(false);
    WidgetStyle::closeOnEscape(this);
    // Room for a title bar and a panel on a 1024x768 screen.
    resize(1000, 680);
}

frmStatistics::~frmStatistics() = default;

QWidget* frmStatistics::buildFileRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("统计文件："), row));
    txtFile_ = makeEntry(row, "txtFile");
    txtFile_->setReadOnly(true);
    txtFile_->setPlaceholderText(QStringLiteral("请先打开记录文件"));
    layout->addWidget(txtFile_, 1);
    cmdOpen_ = makeButton(row, "cmdOpen", QStringLiteral("打开"));
    layout->addWidget(cmdOpen_);
    connect(cmdOpen_, &QPushButton::clicked, this, &frmStatistics::chooseFile);
    return row;
}

QWidget* frmStatistics::buildScopeRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    const QDate today = QDate::currentDate();
    // 1 - kDefaultDays days back, so that today counts as well: with 30 the range runs from 29
    // days ago to today, 30 days in all.
    dtpFirst_ = makeDate(row, "dtpFirst", today.addDays(1 - kDefaultDays));
    dtpLast_ = makeDate(row, "dtpLast", today);
    txtProductName_ = makeEntry(row, "txtProductName");
    txtProductType_ = makeEntry(row, "txtProductType");
    txtLineNo_ = makeEntry(row, "txtLineNo");
    layout->addWidget(new QLabel(QStringLiteral("测试日期"), row));
    layout->addWidget(dtpFirst_);
    layout->addWidget(new QLabel(QStringLiteral("至"), row));
    layout->addWidget(dtpLast_);
    layout->addWidget(new QLabel(QStringLiteral("产品名称"), row));
    layout->addWidget(txtProductName_);
    layout->addWidget(new QLabel(QStringLiteral("型号规格"), row));
    layout->addWidget(txtProductType_);
    layout->addWidget(new QLabel(QStringLiteral("流水线号"), row));
    layout->addWidget(txtLineNo_);
    return row;
}

QWidget* frmStatistics::buildButtonRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    cmdRun_ = makeButton(row, "cmdRun", QStringLiteral("统  计"));
    cmdStop_ = makeButton(row, "cmdStop", QStringLiteral("取消"));
    prgRun_ = new QProgressBar(row);
    prgRun_->setObjectName(QStringLiteral("prgRun"));
    // One step for each stage; showStage sets the stage number, from 1 to kStages.
    prgRun_->setRange(0, YieldCalculator::kStages);
    prgRun_->setValue(0);
    cmdExportPng_ = makeButton(row, "cmdExportPng", QStringLiteral("导出图表"));
    cmdExportCsv_ = makeButton(row, "cmdExportCsv", QStringLiteral("导出CSV"));
    cmdClose_ = makeButton(row, "cmdClose", QStringLiteral("退出"));
    for (QWidget* widget : std::initializer_list<QWidget*>{
             cmdRun_, cmdStop_, prgRun_, cmdExportPng_, cmdExportCsv_, cmdClose_}) {
        layout->addWidget(widget);
    }
    connect(cmdRun_, &QPushButton::clicked, this, &frmStatistics::start);
    // Stop goes straight to the run; the window changes only when cancelled arrives.
    connect(cmdStop_, &QPushButton::clicked, run_, &StatisticsRun::cancel);
    connect(cmdExportPng_, &QPushButton::clicked, this, &frmStatistics::exportPng);
    connect(cmdExportCsv_, &QPushButton::clicked, this, &frmStatistics::exportCsv);
    connect(cmdClose_, &QPushButton::clicked, this, &QWidget::close);
    return row;
}

QWidget* frmStatistics::buildCharts() {
    charts_ = new QWidget(this);
    charts_->setObjectName(QStringLiteral("charts"));
    auto* layout = new QVBoxLayout(charts_);
    layout->setContentsMargins(0, 0, 0, 0);

    // The pass rate as points; showPassRate adds line series on each showing to join neighbouring
    // points.
    auto* rateChart = new QChart;
    rateChart->setTitle(QStringLiteral("合格率"));
    passRate_ = new QScatterSeries(rateChart);
    passRate_->setMarkerSize(kMarkerSize);
    rateChart->addSeries(passRate_);
    periodAxis_ = new QCategoryAxis(rateChart);
    // Labels sit on their value, so each one stands under the point of its period index.
    periodAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    rateAxis_ = new QValueAxis(rateChart);
    // Percent, 0 to 100: showPassRate scales each rate by 100.
    rateAxis_->setRange(0, 100);
    rateAxis_->setLabelFormat(QStringLiteral("%d%%"));
    rateChart->addAxis(periodAxis_, Qt::AlignBottom);
    rateChart->addAxis(rateAxis_, Qt::AlignLeft);
    passRate_->attachAxis(periodAxis_);
    passRate_->attachAxis(rateAxis_);
    chvPassRate_ = makeChartView(charts_, "chvPassRate", rateChart);

    auto* failureChart = new QChart;
    failureChart->setTitle(QStringLiteral("不合格项目"));
    // Its values are replaced on each showing by showFailures.
    failures_ = new QBarSet(QStringLiteral("不合格数"), failureChart);
    auto* bars = new QBarSeries(failureChart);
    bars->append(failures_);
    failureChart->addSeries(bars);
    // Both axes are kept only by the chart; showFailures finds them again by their type.
    auto* kinds = new QBarCategoryAxis(failureChart);
    auto* counts = new QValueAxis(failureChart);
    counts->setLabelFormat(QStringLiteral("%d"));
    failureChart->addAxis(kinds, Qt::AlignBottom);
    failureChart->addAxis(counts, Qt::AlignLeft);
    bars->attachAxis(kinds);
    bars->attachAxis(counts);
    chvFailures_ = makeChartView(charts_, "chvFailures", failureChart);

    layout->addWidget(chvPassRate_);
    layout->addWidget(chvFailures_);
    return charts_;
}

void frmStatistics::setPath(const QString& path) {
    // Choosing the file already open does nothing, so its figures are kept.
    if (path == path_) {
        return;
    }
    path_ = path;
    txtFile_->setText(path);
    forgetFigures();
}

void frmStatistics::forgetFigures() {
    // Cancelled first, because the run's figures would belong to the old file or scope.
    run_->cancel();
    figures_.reset();
    tblFigures_->setRowCount(0);
    tblFailures_->setRowCount(0);
    // Empty figures have no periods and no failures, so both charts are emptied and their axes
    // reset.
    showPassRate(YieldFigures{});
    showFailures(YieldFigures{});
    showRunning(false);
}

void frmStatistics::chooseFile() {
    const QString folder =
        path_.isEmpty() ? QDir::homePath() + QStringLiteral("/测试纪录") : QFileInfo(path_).path();
    if (const std::optional<QString> chosen =
            prompter_.openFileName(QStringLiteral("请选择所要统计的文件"), folder,
                                   QStringLiteral("数据表 (*.mdb)|*.mdb"))) {
        setPath(*chosen);
    }
}

StatisticsScope frmStatistics::scope() const {
    QDate first = dtpFirst_->date();
    QDate last = dtpLast_->date();
    // A first date after the last is swapped, so the range still covers the days between them.
    if (first > last) {
        std::swap(first, last);
    }
    // Dates go as yyyyMMdd text; an empty filter field becomes nullopt and matches everything.
    return {first.toString(QStringLiteral("yyyyMMdd")), last.toString(QStringLiteral("yyyyMMdd")),
            asked(txtProductName_), asked(txtProductType_), asked(txtLineNo_)};
}

void frmStatistics::start() {
    // Run is disabled without a file anyway; this also covers a call made by other means.
    if (path_.isEmpty()) {
        return;
    }
    // The buttons are locked before the run starts, so Run cannot be clicked a second time
    // meanwhile.
    showRunning(true);
    run_->start(path_, scope());
}

void frmStatistics::showRunning(bool running) {
    // Run needs an idle window and a file; the exports need an idle window and figures to write.
    cmdRun_->setEnabled(!running && !path_.isEmpty());
    cmdOpen_->setEnabled(!running);
    cmdStop_->setEnabled(running);
    cmdExportPng_->setEnabled(!running && figures_.has_value());
    cmdExportCsv_->setEnabled(!running && figures_.has_value());
    // Each state change resets the bar; showFigures fills it once this has been done.
    prgRun_->setValue(0);
}

void frmStatistics::showStage(int stage) {
    prgRun_->setValue(stage);
}

void frmStatistics::showFigures(const YieldFigures& figures) {
    figures_ = figures;
    showTable(figures);
    showPassRate(figures);
    showFailures(figures);
    showRunning(false);
    // Set after showRunning, which would otherwise zero the bar again.
    prgRun_->setValue(YieldCalculator::kStages);
}

void frmStatistics::showTable(const YieldFigures& figures) {
    fill(tblFigures_, FiguresTable::summaryRows(figures));
    fill(tblFailures_, FiguresTable::failureRows(figures));
    fitTableWidth();
}

// The tables take the width their columns need, so that every column of the failures reads
// without scrolling; the charts take what is left.
void frmStatistics::fitTableWidth() {
    int width = 0;
    for (const QTableWidget* table : {tblFigures_, tblFailures_}) {
        // A vertical scroll bar's width is counted for both tables, including the failure table
        // that never shows one, so the columns still fit once the figures table scrolls.
        int needed = 2 * table->frameWidth() + table->verticalScrollBar()->sizeHint().width();
        for (int column = 0; column < table->columnCount(); ++column) {
            needed += table->columnWidth(column);
        }
        // The widest need is given to both tables, so that they line up.
        width = std::max(width, needed);
    }
    tblFigures_->setMinimumWidth(width);
    tblFailures_->setMinimumWidth(width);
}

// Every period has its place on the axis; a period without tests has no point, and the line
// breaks there rather than joining its neighbours.
void frmStatistics::showPassRate(const YieldFigures& figures) {
    QChart* chart = chvPassRate_->chart();
    // removeSeries hands the series back to the caller, so each one is deleted here.
    for (QLineSeries* line : rateLines_) {
        chart->removeSeries(line);
        delete line;
    }
    rateLines_.clear();
    QList<QPointF> points;
    QLineSeries* line = nullptr;
    // Example: rates 0.9, none, 0.8, 0.85 give points at x 0, 2 and 3; the gap at 1 ends the first
    // line, which holds (0, 90) alone, and a second line holds (2, 80) and (3, 85).
    for (size_t i = 0; i < figures.periods.size(); ++i) {
        const std::optional<double> rate = figures.periods[i].passRate();
        if (!rate) {
            line = nullptr;
            continue;
        }
        // x is the period's index in the list, y the rate in percent.
        const QPointF point(double(i), *rate * 100.0);
        points.append(point);
        if (!line) {
            line = new QLineSeries(chart);
            chart->addSeries(line);
            line->attachAxis(periodAxis_);
            line->attachAxis(rateAxis_);
            // Lines take the colour of the points, so that every part of the chart matches.
            line->setColor(passRate_->color());
            rateLines_.push_back(line);
        }
        line->append(point);
    }
    // The points series holds every rated period, including those with no neighbour to join.
    passRate_->replace(points);
    showPeriodLabels(figures);
    chart->setTitle(figures.perHour ? QStringLiteral("每小时合格率")
                                    : QStringLiteral("每日合格率"));
}

// Short labels ("03-15", "09时") at round steps, at most a readable number of them, each at the
// tick of its period.
void frmStatistics::showPeriodLabels(const YieldFigures& figures) {
    // Old labels are removed by name before new ones are added.
    for (const QString& label : periodAxis_->categoriesLabels()) {
        periodAxis_->remove(label);
    }
    const qsizetype count = qsizetype(figures.periods.size());
    // Half a slot on either side puts every index in the middle of its slot: 30 periods give -0.5
    // to 29.5. With no periods the axis still spans -0.5 to 0.5.
    periodAxis_->setRange(-0.5, std::max<double>(double(count) - 0.5, 0.5));
    // Rounded up: 30 days give a step of 5 and six labels (0, 5, … 25); 24 hours give 4 and six
    // labels; 7 days give 2 and four labels.
    const qsizetype step =
        std::max<qsizetype>(1, (count + kMostPeriodLabels - 1) / kMostPeriodLabels);
    for (qsizetype i = 0; i < count; i += step) {
        const QString label = FiguresTable::periodLabel(figures, figures.periods[size_t(i)]);
        // A daily label keeps only its month and day; an hourly label is used as it is.
        periodAxis_->append(figures.perHour ? label : label.mid(kMonthInDate), double(i));
    }
}

void frmStatistics::showFailures(const YieldFigures& figures) {
    QStringList kinds;
    qint64 most = 0;
    // Every value of the last showing is removed before the new counts are appended.
    failures_->remove(0, failures_->count());
    for (const YieldFigures::KindFailures& kind : figures.failures) {
        kinds.append(itemKindName(kind.kind));
        failures_->append(double(kind.failed));
        most = std::max(most, kind.failed);
    }
    const QList<QAbstractAxis*> axes = chvFailures_->chart()->axes();
    for (QAbstractAxis* axis : axes) {
        if (auto* categories = qobject_cast<QBarCategoryAxis*>(axis)) {
            // Set to nothing, the axis would keep the kinds of the figures before.
            categories->clear();
            categories->append(kinds);
        } else if (auto* counts = qobject_cast<QValueAxis*>(axis)) {
            const qint64 step = countStep(most);
            // The top is the highest count rounded up to whole steps, and at least one step.
            // Example: at most 37 failures the step is 10, the top 40, and five ticks show 0, 10,
            // 20, 30 and 40; with no failures the step is 1 and the top 1.
            const qint64 top = std::max<qint64>(1, (most + step - 1) / step) * step;
            counts->setRange(0, double(top));
            counts->setTickCount(int(top / step) + 1);
        }
    }
}

// Tries 1, 2, 5, 10, 20, 50 and so on, and returns the first step for which kMostCountSteps steps
// reach the highest count: 37 fails at 1, 2 and 5 (reaching 25) and takes 10.
qint64 frmStatistics::countStep(qint64 most) {
    for (qint64 scale = 1;; scale *= 10) {
        for (const qint64 step : {scale, 2 * scale, 5 * scale}) {
            if (most <= step * kMostCountSteps) {
                return step;
            }
        }
    }
}

void frmStatistics::showFailure(const AppError& error) {
    // The buttons are unlocked first, so the window is usable again once the prompt closes.
    showRunning(false);
    prompter_.systemError(error);
}

void frmStatistics::exportPng() {
    const std::optional<QString> chosen =
        ReplacingSaveDialog::choose(prompter_, QStringLiteral("导出图表"), QFileInfo(path_).path(),
                                    QStringLiteral("PNG 图像 (*.png)|*.png"));
    if (!chosen) {
        return;
    }
    // grab renders the whole chart area, both charts as they appear on screen.
    if (!charts_->grab().save(*chosen, "PNG")) {
        prompter_.systemError(AppError(ErrorNumber::FileAccess, *chosen));
        return;
    }
    prompter_.notice(QStringLiteral("图表已导出到 %1").arg(QDir::toNativeSeparators(*chosen)),
                     PromptIcon::Information);
}

void frmStatistics::exportCsv() {
    const std::optional<QString> chosen = ReplacingSaveDialog::choose(
        prompter_, QStringLiteral("导出CSV文件"), QFileInfo(path_).path(),
        QStringLiteral("CSV 文件 (*.csv)|*.csv"));
    // Nothing is written without figures, even when a file was chosen.
    if (!chosen || !figures_) {
        return;
    }
    try {
        // QSaveFile writes to a temporary file and puts it in place only on commit, so a failed
        // export leaves an existing file as it was.
        QSaveFile file(*chosen);
        if (!file.open(QIODevice::WriteOnly)) {
            throw AppError(ErrorNumber::FileAccess, file.errorString());
        }
        // writeCsv returns the number of rows it wrote, shown in the notice.
        const qsizetype rows = FiguresTable::writeCsv(*figures_, file);
        if (!file.commit()) {
            throw AppError(ErrorNumber::FileAccess, file.errorString());
        }
        prompter_.notice(QStringLiteral("已导出到 %1\n共 %2 行。")
                             .arg(QDir::toNativeSeparators(*chosen))
                             .arg(rows),
                         PromptIcon::Information);
    } catch (const AppError& error) {
        // A failure to open or to commit reaches the user by the same prompt.
        prompter_.systemError(error);
    }
}
