#include "query/RecordQuery.h"

#include "common/AppError.h"
#include "platform/Prompter.h"
#include "query/QueryForm.h"
#include "query/RecordCsvExport.h"
#include "query/RecordSource.h"
#include "query/RecordsInMemory.h"
#include "query/ReplacingSaveDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QSaveFile>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <climits>
#include <utility>

namespace {
const QString kDialogTitle = QStringLiteral("请选择所要查看的文件");
const QString kFilter = QStringLiteral("数据表 (*.mdb)|*.mdb");
const QString kCsvTitle = QStringLiteral("导出CSV文件");
const QString kCsvFilter = QStringLiteral("CSV 文件 (*.csv)|*.csv");
// Progress is told in an int; a pass longer than that shows as far as it can.
constexpr qint64 kProgressLimit = INT_MAX;
} // namespace

// A pass over every record found, shared by the window thread and the pooled thread that runs it.
struct RecordQuery::Pass {
    std::shared_ptr<FoundRecords> found;
    std::atomic<bool> cancelled = false;
    std::function<void(qint64)> progress;
    // Set by the pass, read once it has ended.
    qint64 records = 0;
    std::optional<AppError> error;
    std::shared_ptr<FoundRecords> read;

    // Tells how far the pass got; false once the operator has cancelled it.
    bool goOn(qint64 done) {
        progress(done);
        return !cancelled;
    }
};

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
    connect(&passWatch_, &QFutureWatcherBase::progressValueChanged, this,
            [this](int done) { emit passProgress(done); });
    connect(&passWatch_, &QFutureWatcherBase::finished, this, &RecordQuery::passFinished);
}

// A lookup or a pass still under way keeps its own share of what it reads and ends unheard; a
// pass is told to stop, so that an export nobody will hear of leaves no file.
RecordQuery::~RecordQuery() {
    cancelPass();
}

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
    foundWaits_ = source_->waitsForNetwork();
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
    foundWaits_ = source_->waitsForNetwork();
    countMessage_ = browser_.count() > 0
                        ? QStringLiteral("符合条件的测试记录共 %1条").arg(browser_.count())
                        : QStringLiteral("没有符合条件的测试记录！");
}

// A source that waits for a server is looked up on a pooled thread, holding its own share of
// the source; the outcome comes back to the window thread through the watcher.
void RecordQuery::lookUp(const Lookup& lookup, Ending ending) {
    const Work work = [lookup](RecordSource& source) {
        RecordBrowser browser;
        browser.show(lookup(source));
        return browser;
    };
    if (!source_->waitsForNetwork()) {
        const Outcome outcome = [&] {
            const Busy busy(*this);
            return run(*source_, work);
        }();
        (this->*ending)(outcome);
        return;
    }
    runAside(work, ending);
}

void RecordQuery::runAside(const Work& work, Ending ending) {
    auto promise = std::make_shared<QPromise<Outcome>>();
    lookup_.setFuture(promise->future());
    lookingIn_ = source_;
    ending_ = ending;
    emit busyPointer(true);
    promise->start();
    QThreadPool::globalInstance()->start([promise, source = source_, work] {
        promise->addResult(run(*source, work));
        promise->finish();
    });
}

RecordQuery::Outcome RecordQuery::run(RecordSource& source, const Work& work) {
    try {
        return {work(source), std::nullopt};
    } catch (const AppError& error) {
        return {std::nullopt, error};
    }
}

// The outcome of a source the operator has since swapped for the other one is not shown.
void RecordQuery::lookupEnded() {
    emit busyPointer(false);
    stepping_ = false;
    const Ending ending = std::exchange(ending_, nullptr);
    if (std::exchange(lookingIn_, nullptr) == source_) {
        (this->*ending)(lookup_.result());
    }
    emit changed();
}

// Records read from a server are written off the window thread; a file's as they always were.
void RecordQuery::exportCsv() {
    if (busy()) {
        return;
    }
    const std::optional<QString> chosen = ReplacingSaveDialog::choose(
        prompter_, kCsvTitle, QFileInfo(path_).absolutePath(), kCsvFilter);
    if (!chosen) {
        return;
    }
    if (!foundWaits_ || !browser_.found()) {
        exportNow(*chosen);
        return;
    }
    runPass(
        QStringLiteral("正在导出CSV文件……"),
        [path = *chosen](FoundRecords& found, Pass& pass) {
            pass.records =
                writeCsv(found, path, [&pass](qint64 written) { return pass.goOn(written); });
        },
        &RecordQuery::exported);
    exportPath_ = *chosen;
}

void RecordQuery::exportNow(const QString& path) {
    try {
        const qint64 records = [&] {
            const Busy busy(*this);
            const std::shared_ptr<FoundRecords>& found = browser_.found();
            if (!found) {
                throw AppError(ErrorNumber::NoCurrentRecord,
                               QStringLiteral("没有可导出的测试记录。"));
            }
            return writeCsv(*found, path);
        }();
        tellExported(path, records);
    } catch (const AppError& error) {
        prompter_.systemError(error);
    }
}

void RecordQuery::exported(Pass& pass) {
    if (pass.error) {
        prompter_.systemError(*pass.error);
        return;
    }
    tellExported(exportPath_, pass.records);
}

void RecordQuery::tellExported(const QString& path, qint64 records) {
    prompter_.notice(QStringLiteral("已导出到 %1\n共 %2 条测试记录，第一行为字段名。")
                         .arg(QDir::toNativeSeparators(path))
                         .arg(records),
                     PromptIcon::Information);
}

// Written beside the target and renamed over it when complete, so that a failed or stopped
// export never leaves a file that looks whole.
qint64 RecordQuery::writeCsv(FoundRecords& found, const QString& path,
                             const std::function<bool(qint64)>& goOn) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw AppError(ErrorNumber::FileAccess, file.errorString());
    }
    const qint64 records = RecordCsvExport::write(found, file, goOn);
    if (records < found.count()) {
        file.cancelWriting();
        return records;
    }
    if (!file.commit()) {
        throw AppError(ErrorNumber::FileAccess, file.errorString());
    }
    return records;
}

void RecordQuery::printAll() {
    if (busy()) {
        return;
    }
    const std::shared_ptr<FoundRecords>& found = browser_.found();
    if (!found || !foundWaits_ || found->count() == 0) {
        emit readForPrinting(found);
        return;
    }
    runPass(
        QStringLiteral("正在读取要打印的测试记录……"),
        [](FoundRecords& found, Pass& pass) {
            auto read = std::make_shared<RecordsInMemory>();
            for (qint64 position = 0; position < found.count(); ++position) {
                if (!pass.goOn(position)) {
                    return;
                }
                read->append(found.read(position));
            }
            pass.read = std::move(read);
        },
        &RecordQuery::readWhole);
}

void RecordQuery::readWhole(Pass& pass) {
    if (pass.error) {
        prompter_.systemError(*pass.error);
        return;
    }
    emit readForPrinting(pass.read);
}

void RecordQuery::runPass(const QString& what, const PassWork& work, PassEnding ending) {
    auto promise = std::make_shared<QPromise<void>>();
    const qint64 total = browser_.found()->count();
    pass_ = std::make_shared<Pass>();
    pass_->found = browser_.found();
    pass_->progress = [promise](qint64 done) {
        promise->setProgressValue(static_cast<int>(std::min<qint64>(done, kProgressLimit)));
    };
    passEnding_ = ending;
    promise->setProgressRange(0, static_cast<int>(std::min<qint64>(total, kProgressLimit)));
    passWatch_.setFuture(promise->future());
    emit passStarted(what, total);
    promise->start();
    QThreadPool::globalInstance()->start([promise, pass = pass_, work] {
        try {
            work(*pass->found, *pass);
        } catch (const AppError& error) {
            pass->error = error;
        }
        promise->finish();
    });
}

void RecordQuery::cancelPass() {
    if (pass_) {
        pass_->cancelled = true;
    }
}

// A cancelled pass is not told: the operator asked for it.
void RecordQuery::passFinished() {
    const std::shared_ptr<Pass> pass = std::exchange(pass_, nullptr);
    const PassEnding ending = std::exchange(passEnding_, nullptr);
    emit passEnded();
    if (pass && !pass->cancelled) {
        (this->*ending)(*pass);
    }
    emit changed();
}

void RecordQuery::CmdNext() {
    step(&RecordBrowser::CmdNext);
}

void RecordQuery::CmdPrevious() {
    step(&RecordBrowser::CmdPrevious);
}

// A record of a record file is read at once; one of a server on a pooled thread, by a copy of
// the browser that takes the browser's place when the record has come.
void RecordQuery::step(void (RecordBrowser::*move)()) {
    if (busy()) {
        return;
    }
    if (!foundWaits_) {
        try {
            (browser_.*move)();
        } catch (const AppError& error) {
            prompter_.systemError(error);
        }
        return;
    }
    stepping_ = true;
    runAside(
        [moved = browser_, move](RecordSource&) mutable {
            (moved.*move)();
            return moved;
        },
        &RecordQuery::stepped);
}

void RecordQuery::stepped(const Outcome& outcome) {
    if (outcome.error) {
        prompter_.systemError(*outcome.error);
        return;
    }
    browser_ = *outcome.browser;
}
