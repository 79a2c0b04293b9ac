#pragma once
// A series of days' traffic written as runs: {{20, 4.6}, {3, 0}} is 20 days of 4.6 MB, then 3
// of none.

#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

inline std::vector<double> Runs(std::initializer_list<std::pair<int, double>> Pairs) {
    std::vector<double> Days;
    for (const auto& [Count, MB] : Pairs)
        Days.insert(Days.end(), static_cast<std::size_t>(Count), MB);
    return Days;
}
