/*
 * Sorts the samples once on construction, so that quantiles become lookups and threshold counts
 * binary searches.
 */
#include "bench/gamerun/FrameStats.h"
#include <algorithm>
#include <cmath>
#include <numeric>

FrameStats::FrameStats(std::vector<double> samples) : sorted(std::move(samples)) {
    std::sort(sorted.begin(), sorted.end());
}

double FrameStats::Quantile(double q) const {
    if (sorted.empty()) return 0.0;
    // Nearest rank, counted from 1: the median of 5 samples has rank 3, index 2; of 4 samples,
    // rank 2, index 1.
    const double rank = std::ceil(q * static_cast<double>(sorted.size()));
    const size_t i = rank < 1.0 ? 0 : static_cast<size_t>(rank) - 1;
    return sorted[std::min(i, sorted.size() - 1)];
}

double FrameStats::Sum() const { return std::accumulate(sorted.begin(), sorted.end(), 0.0); }

size_t FrameStats::CountAbove(double threshold) const {
    return static_cast<size_t>(sorted.end() - std::upper_bound(sorted.begin(), sorted.end(), threshold));
}
