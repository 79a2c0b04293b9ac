#pragma once
// The letter on the About page.

#include <QString>

QString AboutLetter();
