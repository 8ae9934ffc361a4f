#include <QCoreApplication>
#include <gtest/gtest.h>

// The logic needs no display, but the shared fixtures find the built databases beside the
// program, which takes an application object.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
