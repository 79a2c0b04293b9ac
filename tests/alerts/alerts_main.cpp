#include <QGuiApplication>

#include <gtest/gtest.h>

#include "Locale.h"

// The notifier needs an event loop for the bus's answers; texts are checked in Croatian.
int main(int argc, char** argv) {
    QGuiApplication App(argc, argv);
    SetKavriloLocale(QLocale(QLocale::Croatian, QLocale::Croatia));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
