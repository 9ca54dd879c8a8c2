/*
 * Works out a figure's statistics and prints them as one line. Each statistic sorts its own copy,
 * so the samples keep the order they were taken in, and throws when there are none. Print builds
 * the whole line before writing it, so such an error leaves no partial output.
 */
#include "figure_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace kakeru::bench {

namespace {

std::vector<double> Sorted(const std::vector<double>& samples)
{
    if (samples.empty())
        throw std::runtime_error("a figure without samples");
    std::vector<double> sorted = samples;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

/* Enough digits to tell 0.0123 from 0.0125 and 41.2 from 41.3, no more. */
std::string Number(double value)
{
    char text[32];
    const double magnitude = std::fabs(value);
    // 123.4 becomes "123", 41.23 "41.2", 1.234 "1.23" and 0.5 "0.500".
    const int decimals = magnitude >= 100 ? 0 : magnitude >= 10 ? 1 : magnitude >= 1 ? 2 : 3;
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

} // namespace

double Figure::Median() const
{
    const std::vector<double> sorted = Sorted(samples);
    const std::size_t middle = sorted.size() / 2;
    // Of five samples this takes index 2; of four, the mean of indexes 1 and 2.
    return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

double Figure::Min() const { return Sorted(samples).front(); }
double Figure::Max() const { return Sorted(samples).back(); }

double Figure::Percentile(double fraction) const
{
    const std::vector<double> sorted = Sorted(samples);
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * sorted.size()));
    // Ranks count from 1: 0.99 of 150 samples is 148.5, so rank 149 at index 148. The clamp maps
    // fraction 0 to the first sample.
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

void Print(const Figure& figure, const std::string& target, const Figure* floor,
           std::optional<double> percentile)
{
    std::string text = figure.name + "  " + Number(figure.Median()) + "  " + figure.unit + "  (" +
                       Number(figure.Min()) + "–" + Number(figure.Max()) + ", " +
                       std::to_string(figure.samples.size()) + ")";
    if (percentile) {
        // Rounded, because a product such as 0.29 * 100 falls just below 29 and a plain cast would
        // print 28.
        const int percent = static_cast<int>(std::lround(*percentile * 100));
        text += "  p" + std::to_string(percent) + " " + Number(figure.Percentile(*percentile)) +
                " " + figure.unit;
    }
    if (floor) {
        char ratio[32];
        std::snprintf(ratio, sizeof ratio, "%.2f", figure.Median() / floor->Median());
        text += std::string("  ") + ratio + " × floor";
    }
    if (!target.empty())
        text += "  [target " + target + "]";
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

} // namespace kakeru::bench
