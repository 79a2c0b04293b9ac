#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Fonts and the text box need a GUI application.
    QApplication App(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
