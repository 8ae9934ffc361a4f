#include "query/RecordQuery.h"

#include "common/AppError.h"
#include "platform/Prompter.h"
#include "query/QueryForm.h"
#include "query/RecordCsvExport.h"
#include "query/RecordSource.h"
#include "query/ReplacingSaveDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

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
    : QObject(parent), source_(std::move(source)), prompter_(prompter) {}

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
    path_ = path;
    try {
        const Busy busy(*this);
        source_->open(path);
        browser_.show(source_->find(QueryConditions{}));
    } catch (const AppError& error) {
        prompter_.systemError(error);
        return;
    }
    countMessage_ = QStringLiteral("您打开的文件中共 %1条 测试记录").arg(browser_.count());
    fileOpened_ = true;
}

// A path names a place in one source (a file, or a station), so it goes with its source.
std::unique_ptr<RecordSource> RecordQuery::swapSource(std::unique_ptr<RecordSource> source) {
    std::swap(source, source_);
    std::swap(path_, otherPath_);
    return source;
}

void RecordQuery::paracheck(const QueryForm& form) {
    if (!lookUp(form.conditions())) {
        prompter_.message(kInfoTitle, QStringLiteral("查询条件有误，请重新输入！"),
                          PromptIcon::Information, PromptButtons::Ok);
        return;
    }
    countMessage_ = browser_.count() > 0
                        ? QStringLiteral("符合条件的测试记录共 %1条").arg(browser_.count())
                        : QStringLiteral("没有符合条件的测试记录！");
}

bool RecordQuery::lookUp(const QueryConditions& conditions) {
    if (conditions.isEmpty() || !source_->isOpen()) {
        return false;
    }
    try {
        const Busy busy(*this);
        browser_.show(source_->find(conditions));
    } catch (const AppError&) {
        return false;
    }
    return true;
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
    try {
        browser_.CmdNext();
    } catch (const AppError& error) {
        prompter_.systemError(error);
    }
}

void RecordQuery::CmdPrevious() {
    try {
        browser_.CmdPrevious();
    } catch (const AppError& error) {
        prompter_.systemError(error);
    }
}
