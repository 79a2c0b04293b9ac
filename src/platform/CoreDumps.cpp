#include "CoreDumps.h"

#include <csignal>

#if defined(__linux__)
#include <sys/prctl.h>
#include <sys/resource.h>
#endif

bool DisableCoreDumps() {
#if defined(__linux__)
    // Both: a core handler behind a pipe may ignore the size limit, and a system set to dump
    // every process (suid_dumpable 1) ignores the flag.
    const rlimit None{0, 0};
    const bool NoCore = setrlimit(RLIMIT_CORE, &None) == 0;
    const bool NotDumpable = prctl(PR_SET_DUMPABLE, 0L, 0L, 0L, 0L) == 0;
    return NoCore && NotDumpable;
#else
    return false; // nothing to switch off here
#endif
}

void IgnoreFileSizeLimitSignal() {
#if defined(SIGXFSZ)
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}
