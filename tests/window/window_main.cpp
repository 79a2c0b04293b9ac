#include <QApplication>

#include <gtest/gtest.h>

#include "Locale.h"

// The window needs a widget application; its event loop also runs the worker's handed calls.
int main(int argc, char** argv) {
    QApplication App(argc, argv);
    SetKavriloLocale(QLocale(QLocale::Croatian, QLocale::Croatia));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
