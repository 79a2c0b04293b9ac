#pragma once
// Which of several accounts a shared display shows: the tray's one icon and the panel's one
// module. Needs neither Qt nor the history's code, so that the panel's fast path can use it.

#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

namespace Figures {

// The index of the highest share of its included traffic, the first of a tie; the first when
// none is known. A share that is not a number is none.
inline std::size_t NearestLimit(const std::vector<std::optional<double>>& Shares) {
    const auto Known = [&Shares](std::size_t I) { return Shares[I] && std::isfinite(*Shares[I]); };
    std::size_t Nearest = 0;
    for (std::size_t I = 0; I < Shares.size(); ++I)
        if (Known(I) && (!Known(Nearest) || *Shares[I] > *Shares[Nearest]))
            Nearest = I;
    return Nearest;
}

} // namespace Figures
