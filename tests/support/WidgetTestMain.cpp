#include <QApplication>
#include <QStyleFactory>
#include <gtest/gtest.h>

// Windows need an application object for the run, named and styled as the program's own. Test
// discovery runs the binary without CTest's environment, so the platform is chosen here too.
int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tester"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
