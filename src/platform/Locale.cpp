/*
 * One process-wide locale, the system's until SetKavriloLocale replaces it.
 */
#include "Locale.h"

namespace {
QLocale& Current() {
    static QLocale Locale = QLocale::system();
    return Locale;
}
} // namespace

const QLocale& KavriloLocale() { return Current(); }

void SetKavriloLocale(const QLocale& Locale) { Current() = Locale; }
