#include "shell/ExitSequence.h"

#include "common/AppState.h"
#include "platform/Prompter.h"
#include "records/RecordSaving.h"
#include "settings/CIniFile.h"
#include "shell/ExitWait.h"
#include "shell/ProductNumberStore.h"
#include "tester/TestRun.h"

#include <QStringList>

ExitSequence::ExitSequence(const AppState& app, const TestRun& run, const RecordSaving& saving,
                           ProductNumberStore& productNumbers, OrderedJobRunner& endOfTest,
                           Prompter& prompter)
    : app_(app), run_(run), saving_(saving), productNumbers_(productNumbers), endOfTest_(endOfTest),
      prompter_(prompter) {}

bool ExitSequence::ExitProcedure() {
    if (run_.Testing()) {
        prompter_.message(kInfoTitle, QStringLiteral("系统正在测试，请停止后退出！"),
                          PromptIcon::Information, PromptButtons::Ok);
        return false;
    }
    if (prompter_.message(kInfoTitle, QStringLiteral("确定要退出测试系统吗？"), PromptIcon::Warning,
                          PromptButtons::OkCancel) != PromptAnswer::Ok) {
        return false;
    }
    // Work still queued may yet change what is stored below (a toggle waiting for its file).
    ExitWait(endOfTest_, prompter_).run();
    if (const std::optional<QString> failure = productNumbers_.storeNext()) {
        warn(*failure);
    }
    writeExitSettings();
    return true;
}

// Autosave is stored as the record saving has it, whatever the buttons show at this moment (a
// child window may have disabled the whole main window). The path goes first: autosave is stored
// on only with the path it writes to, never with an older one.
void ExitSequence::writeExitSettings() {
    const QString section = QStringLiteral("system");
    CIniFile ini;
    ini.SpecifyIni(app_.configIniPath());
    QStringList notStored;
    bool autosaveOn = saving_.autosaveOn();
    if (autosaveOn && !ini.WriteString(section, QStringLiteral("savepath"), saving_.SavePath())) {
        notStored.append(QStringLiteral("savepath"));
        autosaveOn = false;
    }
    if (!ini.WriteString(section, QStringLiteral("autosave"),
                         autosaveOn ? QStringLiteral("1") : QStringLiteral("0"))) {
        notStored.append(QStringLiteral("autosave"));
    }
    if (!notStored.isEmpty()) {
        warn(QStringLiteral("config.ini 的 %1 没有保存：%2")
                 .arg(notStored.join(QStringLiteral("、")), ini.ErrorMsg));
    }
}

void ExitSequence::warn(const QString& text) {
    prompter_.notice(text, PromptIcon::Warning);
}
