#include "query/RecordQuery.h"

#include "common/AppError.h"
#include "platform/Prompter.h"
#include "query/QueryForm.h"
#include "query/RecordCsvExport.h"
#include "query/RecordSource.h"
#include "query/ReplacingSaveDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QSaveFile>
#include <QThreadPool>
#include <utility>

namespace {
const QString kDialogTitle = QStringLiteral("请选择所要查看的文件");
const QString kFilter = QStringLiteral("数据表 (*.mdb)|*.mdb");
const QString kCsvTitle = QStringLiteral("导出CSV文件");
const QString kCsvFilter = QStringLiteral("CSV 文件 (*.csv)|*.csv");
} // namespace

class RecordQuery::Busy {
public:
    explicit Busy(RecordQuery& query) : query_(query) { emit query_.busyPointer(true); }
    ~Busy() { emit query_.busyPointer(false); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    RecordQuery& query_;
};

RecordQuery::RecordQuery(std::unique_ptr<RecordSource> source, Prompter& prompter, QObject* parent)
    : QObject(parent), source_(std::move(source)), prompter_(prompter) {
    connect(&lookup_, &QFutureWatcherBase::finished, this, &RecordQuery::lookupEnded);
}

// A lookup still under way keeps its own share of the source and ends unheard.
RecordQuery::~RecordQuery() = default;

void RecordQuery::cmdOpen() {
    const std::optional<QString> chosen = prompter_.openFileName(
        kDialogTitle, QDir::homePath() + QStringLiteral("/测试纪录"), kFilter);
    if (chosen) {
        open(*chosen);
    }
}

// A file whose table holds no record yet opens like any other, with the count 0.
void RecordQuery::open(const QString& path) {
    if (busy()) {
        return;
    }
    path_ = path;
    lookUp(
        [path](RecordSource& source) {
            source.open(path);
            return source.find(QueryConditions{});
        },
        &RecordQuery::opened);
}

void RecordQuery::opened(const Outcome& outcome) {
    if (outcome.error) {
        prompter_.systemError(*outcome.error);
        return;
    }
    browser_ = *outcome.browser;
    countMessage_ = QStringLiteral("您打开的文件中共 %1条 测试记录").arg(browser_.count());
    fileOpened_ = true;
}

// A path names a place in one source (a file, or a station), so it goes with its source.
std::shared_ptr<RecordSource> RecordQuery::swapSource(std::shared_ptr<RecordSource> source) {
    std::swap(source, source_);
    std::swap(path_, otherPath_);
    return source;
}

void RecordQuery::paracheck(const QueryForm& form) {
    if (busy()) {
        return;
    }
    const QueryConditions conditions = form.conditions();
    if (conditions.isEmpty() || !source_->isOpen()) {
        queried(Outcome{});
        return;
    }
    lookUp([conditions](RecordSource& source) { return source.find(conditions); },
           &RecordQuery::queried);
}

// A query that could not run, or failed, tells the operator the same.
void RecordQuery::queried(const Outcome& outcome) {
    if (!outcome.browser) {
        prompter_.message(kInfoTitle, QStringLiteral("查询条件有误，请重新输入！"),
                          PromptIcon::Information, PromptButtons::Ok);
        return;
    }
    browser_ = *outcome.browser;
    countMessage_ = browser_.count() > 0
                        ? QStringLiteral("符合条件的测试记录共 %1条").arg(browser_.count())
                        : QStringLiteral("没有符合条件的测试记录！");
}

// A source that waits for a server is looked up on a pooled thread, holding its own share of
// the source; the outcome comes back to the window thread through the watcher.
void RecordQuery::lookUp(const Lookup& lookup, Ending ending) {
    if (!source_->waitsForNetwork()) {
        const Outcome outcome = [&] {
            const Busy busy(*this);
            return run(*source_, lookup);
        }();
        (this->*ending)(outcome);
        return;
    }
    auto promise = std::make_shared<QPromise<Outcome>>();
    lookup_.setFuture(promise->future());
    lookingIn_ = source_;
    ending_ = ending;
    emit busyPointer(true);
    promise->start();
    QThreadPool::globalInstance()->start([promise, source = source_, lookup] {
        promise->addResult(run(*source, lookup));
        promise->finish();
    });
}

RecordQuery::Outcome RecordQuery::run(RecordSource& source, const Lookup& lookup) {
    try {
        RecordBrowser browser;
        browser.show(lookup(source));
        return {std::move(browser), std::nullopt};
    } catch (const AppError& error) {
        return {std::nullopt, error};
    }
}

// The outcome of a source the operator has since swapped for the other one is not shown.
void RecordQuery::lookupEnded() {
    emit busyPointer(false);
    const Ending ending = std::exchange(ending_, nullptr);
    if (std::exchange(lookingIn_, nullptr) == source_) {
        (this->*ending)(lookup_.result());
    }
    emit changed();
}

void RecordQuery::exportCsv() {
    const std::optional<QString> chosen = ReplacingSaveDialog::choose(
        prompter_, kCsvTitle, QFileInfo(path_).absolutePath(), kCsvFilter);
    if (!chosen) {
        return;
    }
    try {
        const qint64 records = [&] {
            const Busy busy(*this);
            return writeCsv(*chosen);
        }();
        prompter_.notice(QStringLiteral("已导出到 %1\n共 %2 条测试记录，第一行为字段名。")
                             .arg(QDir::toNativeSeparators(*chosen))
                             .arg(records),
                         PromptIcon::Information);
    } catch (const AppError& error) {
        prompter_.systemError(error);
    }
}

// Written beside the target and renamed over it when complete, so that a failed export never
// leaves a file that looks whole.
qint64 RecordQuery::writeCsv(const QString& path) {
    const std::shared_ptr<FoundRecords>& found = browser_.found();
    if (!found) {
        throw AppError(ErrorNumber::NoCurrentRecord, QStringLiteral("没有可导出的测试记录。"));
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw AppError(ErrorNumber::FileAccess, file.errorString());
    }
    const qint64 records = RecordCsvExport::write(*found, file);
    if (!file.commit()) {
        throw AppError(ErrorNumber::FileAccess, file.errorString());
    }
    return records;
}

void RecordQuery::CmdNext() {
    if (busy()) {
        return;
    }
    try {
        browser_.CmdNext();
    } catch (const AppError& error) {
        prompter_.systemError(error);
    }
}

void RecordQuery::CmdPrevious() {
    if (busy()) {
        return;
    }
    try {
        browser_.CmdPrevious();
    } catch (const AppError& error) {
        prompter_.systemError(error);
    }
}
