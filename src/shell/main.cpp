/*
 * Starts the tester by parsing the command line before any Qt application exists. Requests for
 * help, the version or the station's public key are answered on the console and end the process.
 * Exit code 0 means success, 1 means the key could not be read or made, and 2 means the arguments
 * were bad. Otherwise a QApplication, the main window, a prompter parented to it and the
 * controller are built on the stack. The controller's exitApproved signal closes the window for
 * good and ends the event loop with 0.
 */
#include "common/AppError.h"
#include "common/BuildVersion.h"
#include "common/CommandLine.h"
#include "platform/QtPrompter.h"
#include "platform/StandardDialogTranslation.h"
#include "platform/StationKey.h"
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
    // The translation object is a local of this function, so it lives for the whole event loop
    // below.
    const StandardDialogTranslation translation(application);

    const QString appDir = AppDirectory::resolve(options.appDir);
    frmMain window;
    QtPrompter prompter(&window);
    MainController controller(appDir, window, prompter);
    // The lambda holds the window by reference; window, controller and application all live until
    // runWindow returns after exec.
    QObject::connect(&controller, &MainController::exitApproved, &application, [&window] {
        window.closeForGood();
        QApplication::exit(0);
    });
    controller.startUp();
    window.show();
    return QApplication::exec();
}

// Made here when the station has none yet, as the first start would make it.
int printPublicKey() {
    // The application name is set here as in window mode, but without creating an application
    // object, which would need a display.
    QCoreApplication::setApplicationName(QStringLiteral("tester"));
    try {
        // Opening or making the key raises AppError on failure, which the catch below turns into
        // exit code 1.
        const StationKey key(StationKey::defaultPath());
        std::printf("%s\nfingerprint %s\n", qPrintable(StationKey::toText(key.publicKey())),
                    qPrintable(StationKey::fingerprint(key.publicKey())));
        return 0;
    } catch (const AppError& error) {
        std::fprintf(stderr, "tester: %s\n", error.description().toLocal8Bit().constData());
        return 1;
    }
}
} // namespace

// The command line is read before the application object exists: that one needs a display.
int main(int argc, char** argv) {
    TesterOptions options;
    try {
        options = TesterOptions::parse(CommandLine::arguments(argc, argv));
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "tester: %s (see --help)\n", error.what());
        // Bad arguments exit with 2, apart from the 1 of a failed key request.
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
    if (options.publicKeyWanted) {
        return printPublicKey();
    }
    return runWindow(argc, argv, options);
}
