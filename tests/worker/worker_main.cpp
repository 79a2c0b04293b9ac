#include <QCoreApplication>

#include <gtest/gtest.h>

// The worker hands calls to the main thread's event loop, so the suite needs an application.
int main(int argc, char** argv) {
    QCoreApplication App(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
