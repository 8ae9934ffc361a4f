#include <QCoreApplication>
#include <gtest/gtest.h>

// Serial ports deliver bytes through the Qt event loop, so the tests run under an application
// object.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
