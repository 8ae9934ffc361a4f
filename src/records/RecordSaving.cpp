#include "records/RecordSaving.h"

#include "common/AppError.h"
#include "common/AppState.h"
#include "platform/Prompter.h"
#include "records/RecordIndexes.h"
#include "records/RecordWriter.h"
#include "records/TestSnapshot.h"
#include "records/WorkbookExporter.h"
#include "records/WorkbookRow.h"
#include "settings/CIniFile.h"
#include "settings/Defaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
const QString kSystemSection = QStringLiteral("system");
const QString kFilter = QStringLiteral("数据表 (*.mdb)|*.mdb");

// The busy pointer is shown for the dialog and always taken back, whatever happens after.
class BusyPointer {
public:
    explicit BusyPointer(RecordSaving& saving) : saving_(saving) { emit saving_.busyPointer(true); }
    ~BusyPointer() { release(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
    void release() {
        if (shown_) {
            shown_ = false;
            emit saving_.busyPointer(false);
        }
    }

private:
    RecordSaving& saving_;
    bool shown_ = true;
};
} // namespace

RecordSaving::RecordSaving(const AppState& app, Prompter& prompter, WorkbookExporter& exporter,
                           QObject* parent)
    : QObject(parent), app_(app), prompter_(prompter), exporter_(exporter) {}

std::optional<QString> RecordSaving::chooseFile() {
    BusyPointer busy(*this);
    const QString folder = QDir::homePath() + QStringLiteral("/测试纪录");
    return prompter_.saveFileName(QString(), folder, kFilter);
}

bool RecordSaving::openRecordDatabase(const QString& path) {
    if (!QFileInfo::exists(path)) {
        createFromTemplate(path);
    }
    if (isReadOnly(path)) {
        return false;
    }
    closeRecordDatabase();
    recordDb_.open(path, Defaults::databasePassword());
    // A file without the query's indexes is still saved into; it only queries more slowly.
    RecordIndexes::ensure(recordDb_);
    try {
        record_.emplace(recordDb_, QStringLiteral("record"));
    } catch (...) {
        recordDb_.close();
        throw;
    }
    return true;
}

void RecordSaving::openWritableRecordDatabase(const QString& path) {
    if (!openRecordDatabase(path)) {
        throw AppError(ErrorNumber::FileAccess, readOnlyText(path));
    }
}

// A new file starts as a copy of the empty template; the copy is made under another name and
// renamed, so a failed copy never leaves a half file where the operator pointed.
void RecordSaving::createFromTemplate(const QString& path) const {
    const QString templatePath = app_.AppDir + QStringLiteral("record.mdb");
    if (!QFileInfo::exists(templatePath)) {
        throw AppError(ErrorNumber::FileNotFound,
                       QStringLiteral("找不到文件“%1”。").arg(templatePath));
    }
    const QString partial = path + QStringLiteral(".new");
    QFile::remove(partial);
    if (!QFile::copy(templatePath, partial) || !QFile::rename(partial, path)) {
        QFile::remove(partial);
        throw AppError(ErrorNumber::FileAccess, QStringLiteral("不能创建文件“%1”。").arg(path));
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                    QFile::ReadOther);
}

// The database opens a file it may not write without complaint and then fails every row, so the
// file is judged before it is taken. Asked with the effective rights the database writes with;
// the file itself is not opened, since closing a descriptor of it would drop the locks that
// another connection of this process holds on it. Only a plain "no" counts: a check the system
// cannot answer leaves the judgement to the writes.
bool RecordSaving::isReadOnly(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) == 0) {
        return false;
    }
    const int reason = errno;
    return reason == EACCES || reason == EROFS;
}

QString RecordSaving::readOnlyText(const QString& path) {
    return QStringLiteral("记录文件“%1”是只读的，不能用来保存测试纪录！").arg(path);
}

void RecordSaving::closeRecordDatabase() {
    record_.reset();
    recordDb_.close();
}

void RecordSaving::setAutosave(bool on, const QString& path) {
    autosaveOn_ = on;
    savePath_ = on ? path : QString();
    emit autosaveChanged(on);
}

void RecordSaving::manualSave(const TestSnapshot& test, const QDate& today) {
    try {
        if (!manualSaveOpen_) {
            const std::optional<QString> path = chooseFile();
            if (!path) {
                emit focusBarcodeWanted();
                return;
            }
            openWritableRecordDatabase(*path);
            manualPath_ = *path;
            manualSaveOpen_ = true;
        } else if (!record_) {
            // A cancelled autosave toggle closed the file the manual save had chosen.
            openWritableRecordDatabase(manualPath_);
        }
        if (alreadySaved(test, today)) {
            prompter_.message(kInfoTitle, QStringLiteral("信息已经保存过！"),
                              PromptIcon::Information, PromptButtons::Ok);
            return;
        }
        store(test, manualPath_);
    } catch (const AppError& error) {
        emit failed(QStringLiteral("保存失败：") + error.description());
        return;
    }
    emit focusBarcodeWanted();
}

bool RecordSaving::alreadySaved(const TestSnapshot& test, const QDate& today) {
    if (record_->RecordCount() == 0) {
        return false;
    }
    record_->MoveLast();
    return record_->Fields(0).toString() == RecordWriter::keyOn(test, today);
}

void RecordSaving::store(const TestSnapshot& test, const QString& databasePath) {
    RecordWriter::WriteRecord(*record_, test);
    exporter_.ExportToExcel(databasePath, WorkbookRow::cells(test));
}

void RecordSaving::toggleAutosave() {
    if (exporter_.ExportBusy()) {
        prompter_.message(kErrorTitle, QStringLiteral("系统错误：0"), PromptIcon::Critical,
                          PromptButtons::Ok);
        return;
    }
    try {
        if (autosaveOn_) {
            closeRecordDatabase();
            setAutosave(false, {});
            manualSaveOpen_ = false;
        } else {
            closeRecordDatabase();
            if (const std::optional<QString> path = chooseFile()) {
                turnAutosaveOn(*path);
            }
        }
    } catch (const AppError& error) {
        prompter_.systemError(error);
    }
    emit focusBarcodeWanted();
}

// A file that cannot be written would fail every test from now on: it is refused at once, while
// the operator is there to choose another.
void RecordSaving::turnAutosaveOn(const QString& path) {
    if (!openRecordDatabase(path)) {
        prompter_.notice(readOnlyText(path), PromptIcon::Warning);
        return;
    }
    setAutosave(true, path);
}

void RecordSaving::loadsave() {
    CIniFile ini;
    ini.SpecifyIni(app_.configIniPath());
    if (ini.ReadInt(kSystemSection, QStringLiteral("autosave")) != 1) {
        return;
    }
    QString path = ini.ReadString(kSystemSection, QStringLiteral("savepath"), kSavePathBytes);
    while (!path.isEmpty() && path.back().isSpace()) {
        path.chop(1);
    }
    if (path.isEmpty()) {
        throw AppError(ErrorNumber::FileNotFound, QStringLiteral("自动保存的文件路径为空。"));
    }
    closeRecordDatabase();
    openWritableRecordDatabase(path);
    setAutosave(true, path);
}

void RecordSaving::testEnded(const TestSnapshot& test) {
    if (!autosaveOn_) {
        return;
    }
    try {
        if (!record_) {
            openWritableRecordDatabase(savePath_);
        }
        store(test, savePath_);
    } catch (const AppError& error) {
        emit failed(QStringLiteral("测试纪录保存失败：") + error.description());
    }
}
