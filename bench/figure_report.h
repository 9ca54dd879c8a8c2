#pragma once
// One line per figure: "name  median  unit  (min–max, runs)", then the
// ratio to its floor and the target where there is one. Each line goes
// out at once, so that a long run shows its progress.

#include <optional>
#include <string>
#include <vector>

namespace kakeru::bench {

struct Figure {
    std::string name;
    std::string unit;
    std::vector<double> samples;

    double Median() const;
    double Min() const;
    double Max() const;
    /* The sample below which this fraction of the samples lie (nearest rank). */
    double Percentile(double fraction) const;
};

/* target: e.g. "< 2 ms"; floor: prints "ratio × floor"; percentile: 0.99 prints "p99 ...". */
void Print(const Figure& figure, const std::string& target = {}, const Figure* floor = nullptr,
           std::optional<double> percentile = std::nullopt);

} // namespace kakeru::bench
