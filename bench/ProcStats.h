#pragma once
// Resident memory and open descriptors of this process, as the kernel reports them.

#include <filesystem>
#include <fstream>
#include <string>

inline long ResidentKiB() {
    std::ifstream Status("/proc/self/status");
    std::string Key;
    while (Status >> Key) {
        if (Key == "VmRSS:") {
            long Value = -1;
            Status >> Value;
            return Value;
        }
        Status.ignore(4096, '\n');
    }
    return -1;
}

inline int OpenDescriptors() {
    int Count = 0;
    for ([[maybe_unused]] const auto& Entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++Count;
    return Count - 1; // the directory iterator's own descriptor
}
