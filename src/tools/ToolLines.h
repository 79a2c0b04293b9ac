#pragma once
// kavrilo-check's lines: results on standard output, what went wrong on standard error.

#include <QString>

#include <iostream>

inline void PrintOut(const QString& Text) {
    std::cout << Text.toStdString() << '\n';
}

inline void PrintErr(const QString& Text) {
    std::cerr << Text.toStdString() << '\n';
}
