#pragma once
#include "tools/analytics-report/AnalyticsRecords.h"
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

// What a studio reads from collected analytics: per level, how many players
// started and finished it, the median time of a finish, the full-screen ads
// shown and the ad revenue while it was being played; and how many sessions
// each player had.
//
// A finish counts as a start too: the first level's start is reported before
// the analytics service is ready and so never arrives. Ads and revenue belong
// to the level of the session's latest level record before them (the one
// just finished, for the ad between two levels), or, before any, to the
// session's first level record.
class FunnelReport {
public:
    struct Level {
        int level = 0;
        int started = 0;  // players
        int finished = 0; // players
        int finishes = 0; // finish records with a duration
        std::optional<double> medianSeconds;
        int adsShown = 0;     // ad status records with result _succeed
        double revenue = 0.0; // US dollars, from paid_ad_impression
    };

    explicit FunnelReport(const std::vector<AnalyticsRecord>& records);

    std::vector<Level> levels;            // by level number
    std::map<int, int> sessionsPerPlayer; // sessions -> players with that many
    int players = 0;
    int sessions = 0;
    double totalRevenue = 0.0;
    int adsShown = 0;

    nlohmann::json ToJson() const;
};
