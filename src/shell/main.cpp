#include "common/BuildVersion.h"
#include "common/CommandLine.h"
#include "platform/QtPrompter.h"
#include "platform/StandardDialogTranslation.h"
#include "shell/AppDirectory.h"
#include "shell/MainController.h"
#include "shell/TesterOptions.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QStyleFactory>
#include <cstdio>
#include <stdexcept>

namespace {
int runWindow(int argc, char** argv, const TesterOptions& options) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tester"));
    // Button colours are part of the layout; the Fusion style honours palette colours everywhere.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const StandardDialogTranslation translation(application);

    const QString appDir = AppDirectory::resolve(options.appDir);
    frmMain window;
    QtPrompter prompter(&window);
    MainController controller(appDir, window, prompter);
    QObject::connect(&controller, &MainController::exitApproved, &application, [&window] {
        window.closeForGood();
        QApplication::exit(0);
    });
    controller.startUp();
    window.show();
    return QApplication::exec();
}
} // namespace

// The command line is read before the application object exists: that one needs a display.
int main(int argc, char** argv) {
    TesterOptions options;
    try {
        options = TesterOptions::parse(CommandLine::arguments(argc, argv));
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "tester: %s (see --help)\n", error.what());
        return 2;
    }
    if (options.helpWanted) {
        std::fputs(TesterOptions::usage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (options.versionWanted) {
        std::fputs(BuildVersion::line(QStringLiteral("tester")).toLocal8Bit().constData(), stdout);
        return 0;
    }
    return runWindow(argc, argv, options);
}
