#include <QApplication>

#include <gtest/gtest.h>

#include "Locale.h"

// The commands reach a window, so the suite runs in a widget application.
int main(int argc, char** argv) {
    QApplication App(argc, argv);
    SetKavriloLocale(QLocale(QLocale::Croatian, QLocale::Croatia));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
