#pragma once
// Where a household's present habit began. Its days are taken as runs, each of one habit: a
// day's log traffic spread normally around its habit's level, and a new habit, of a level
// not yet known, beginning on any day with a small chance. Pure functions.

#include <vector>

namespace History {

struct THabitModel {
    double DayVariance = 0;  // of a day's log traffic around its habit's level
    double NewLevel = 0;     // what a new habit's log level is taken to be before its days
    double NewVariance = 0;  // and how far it may be from that
    double ChangeChance = 0; // that a habit ends between one day and the next
};

// Chances[r - 1]: that the present habit covers exactly the last r values of LogDays (oldest
// first). Empty for no days; the chances add up to 1.
std::vector<double> HabitRunChances(const std::vector<double>& LogDays, const THabitModel& Model);

// A day's variance on the log scale, from the changes between neighbouring days: their median,
// so that the few a change of habit makes do not count; at least Least.
double DayToDayVariance(const std::vector<double>& LogDays, double Least);

} // namespace History
