#include <QCoreApplication>
#include <gtest/gtest.h>

// Signals, timers, serial lines and child processes need an application object for the run.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
