#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FreedMemory.h"

namespace {

long ResidentKiB() {
    std::ifstream Status("/proc/self/status");
    for (std::string Line; std::getline(Status, Line);)
        if (Line.rfind("VmRSS:", 0) == 0)
            return std::stol(Line.substr(6));
    return -1;
}

} // namespace

// What a check leaves: a thread that freed many small blocks under one it kept. The freed
// space lies below a block in use, so the allocator cannot give it back by itself.
TEST(FreedMemory, WhatAnEndedThreadFreedGoesBackToTheSystem) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps its own memory";
#endif
    constexpr int Blocks = 4096;
    constexpr int BlockBytes = 4000; // well below the size that gets a mapping of its own
    std::unique_ptr<char[]> Kept;
    std::thread([&Kept] {
        std::vector<std::unique_ptr<char[]>> Freed;
        for (int I = 0; I < Blocks; ++I) {
            Freed.emplace_back(new char[BlockBytes]);
            std::memset(Freed.back().get(), 1, BlockBytes);
        }
        Kept.reset(new char[BlockBytes]);
    }).join();
    const long Before = ResidentKiB();
    ReturnFreedMemory();
    const long After = ResidentKiB();
    ASSERT_GT(Before, 0);
    EXPECT_LT(After, Before - Blocks * BlockBytes / 1024 / 2) << Before << " KiB before";
}
