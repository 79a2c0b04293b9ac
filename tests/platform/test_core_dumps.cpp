#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CoreDumps.h"

// In a child process: the switch cannot be undone, and the test runner keeps its core files.
TEST(CoreDumps, ProcessWritesNoCoreAndIsNotDumpable) {
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        const rlimit Unlimited{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_CORE, &Unlimited); // as a shell with "ulimit -c unlimited" leaves it
        if (!DisableCoreDumps())
            _exit(10);
        rlimit Core{};
        if (getrlimit(RLIMIT_CORE, &Core) != 0 || Core.rlim_cur != 0 || Core.rlim_max != 0)
            _exit(11);
        if (prctl(PR_GET_DUMPABLE, 0L, 0L, 0L, 0L) != 0)
            _exit(12);
        _exit(0);
    }
    int Status = 0;
    ASSERT_EQ(waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), 0) << "10: refused, 11: core limit kept, 12: still dumpable";
}
