#include <QCoreApplication>
#include <gtest/gtest.h>

// An application object lets the fixtures find the shipped databases beside the test program
// when the test environment does not name the folder.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
