#include "HabitChange.h"

#include <algorithm>
#include <cmath>

namespace History {

namespace {

double NormalDensity(double X, double Mean, double Variance) {
    return std::exp(-(X - Mean) * (X - Mean) / (2 * Variance)) / std::sqrt(Variance);
}

} // namespace

// Day by day, each run either goes on (the new day as its level, known from its days so far,
// predicts it) or a new one begins (as an unknown level predicts it); the chances are kept
// normalised, so nothing underflows: a new habit's wide spread always leaves it some.
std::vector<double> HabitRunChances(const std::vector<double>& LogDays, const THabitModel& Model) {
    if (LogDays.empty())
        return {};
    std::vector<double> Prefix(LogDays.size() + 1, 0.0);
    for (std::size_t I = 0; I < LogDays.size(); ++I)
        Prefix[I + 1] = Prefix[I] + LogDays[I];
    std::vector<double> Chances{1.0};
    for (std::size_t N = 1; N < LogDays.size(); ++N) {
        std::vector<double> Next(N + 1, 0.0);
        Next[0] = Model.ChangeChance *
                  NormalDensity(LogDays[N], Model.NewLevel, Model.DayVariance + Model.NewVariance);
        double Sum = Next[0];
        for (std::size_t Run = 1; Run <= N; ++Run) {
            // The run's level after its days, as a normal prior and its days make it.
            const double Variance =
                1 / (1 / Model.NewVariance + static_cast<double>(Run) / Model.DayVariance);
            const double Level = Variance * (Model.NewLevel / Model.NewVariance +
                                             (Prefix[N] - Prefix[N - Run]) / Model.DayVariance);
            Next[Run] = Chances[Run - 1] * (1 - Model.ChangeChance) *
                        NormalDensity(LogDays[N], Level, Model.DayVariance + Variance);
            Sum += Next[Run];
        }
        // A day too far from every level for the densities to tell (a total of absurd size)
        // begins a new habit.
        if (!(Sum > 0) || !std::isfinite(Sum)) {
            std::fill(Next.begin(), Next.end(), 0.0);
            Next[0] = Sum = 1;
        }
        for (double& Chance : Next)
            Chance /= Sum;
        Chances = std::move(Next);
    }
    return Chances;
}

double DayToDayVariance(const std::vector<double>& LogDays, double Least) {
    std::vector<double> Steps;
    for (std::size_t I = 1; I < LogDays.size(); ++I)
        Steps.push_back(std::abs(LogDays[I] - LogDays[I - 1]));
    if (Steps.empty())
        return Least;
    const auto Middle = Steps.begin() + static_cast<std::ptrdiff_t>((Steps.size() - 1) / 2);
    std::nth_element(Steps.begin(), Middle, Steps.end());
    // The median absolute difference of two neighbours is 0.954 sigma for normal days.
    const double Sigma = *Middle * 1.4826 / std::sqrt(2.0);
    return std::max(Sigma * Sigma, Least);
}

} // namespace History
