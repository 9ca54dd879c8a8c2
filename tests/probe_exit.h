#pragma once
// The probe's exit codes, beside 0 for yes.

namespace probe {

constexpr int kMismatch = 1; // the screen is not the one named
constexpr int kUsage = 2;

} // namespace probe
