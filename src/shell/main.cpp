#include "platform/QtPrompter.h"
#include "shell/AppDirectory.h"
#include "shell/MainController.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tester"));
    // Button colours are part of the layout; the Fusion style honours palette colours everywhere.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    const QString appDir = AppDirectory::fromArguments(QApplication::arguments());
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
