#include "sdk/LocalAttribution.h"
#include "sdk/WallClock.h"
#include <filesystem>

namespace sdk {

LocalAttribution::LocalAttribution(const std::string& folder)
    : writer((std::filesystem::path(folder) / kFileName).string()) {}

void LocalAttribution::TrackAdRevenue(const AdRevenueRecord& r) {
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    record["time"] = WallClock::IsoText(WallClock::Now());
    record["kind"] = "ad_revenue";
    record["source"] = r.source;
    record["revenue"] = r.revenue;
    record["currency"] = r.currency;
    record["network"] = r.network;
    record["unit"] = r.unit;
    record["placement"] = r.placement;
    writer.Append(record);
}

} // namespace sdk
