#pragma once
// A broken invariant must stop the fuzzer with the input that broke it, in every build type.

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(Condition)                                                                      \
    do {                                                                                           \
        if (!(Condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #Condition); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
