#pragma once
// The four-number file version that the build stamps into every executable of the project.

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

using TFileVersion = std::array<std::uint16_t, 4>; // major, minor, release, build

// The version stamped into the file, or nothing when the file has none or cannot be read.
std::optional<TFileVersion> ReadFileVersion(const QString& FileName);

// The running executable's full path, as it was when the program started.
QString ExecutablePath();
