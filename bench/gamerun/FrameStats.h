#pragma once
#include <string>
#include <vector>

// Order statistics of a set of samples (frame times, allocation counts).
class FrameStats {
public:
    explicit FrameStats(std::vector<double> samples);

    size_t Count() const { return sorted.size(); }
    // The sample at fraction q of the sorted set (nearest rank); 0 when empty.
    double Quantile(double q) const;
    double Median() const { return Quantile(0.5); }
    double Max() const { return sorted.empty() ? 0.0 : sorted.back(); }
    double Sum() const;
    double Mean() const { return sorted.empty() ? 0.0 : Sum() / static_cast<double>(sorted.size()); }
    size_t CountAbove(double threshold) const;

private:
    std::vector<double> sorted;
};
