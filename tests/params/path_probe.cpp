// Names its own path and version after a line on standard input, so that a test can replace
// the file in between, as a package upgrade does.

#include <cstdio>

#include "FileVersion.h"
#include "VersionText.h"

int main() {
    std::puts("ready");
    std::fflush(stdout);
    char Line[16];
    if (std::fgets(Line, sizeof Line, stdin) == nullptr)
        return 1;
    const QString Path = ExecutablePath();
    std::printf("%s\n%s\n", Path.toUtf8().constData(),
                GetShortVersionText(Path).toUtf8().constData());
    return 0;
}
