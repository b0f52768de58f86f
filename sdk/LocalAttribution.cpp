/*
 * Writes each ad revenue record as timestamped JSON, pushed to the collector when a delivery was
 * given and otherwise appended to a local file.
 */
#include "sdk/LocalAttribution.h"
#include "sdk/WallClock.h"
#include <filesystem>

namespace sdk {

LocalAttribution::LocalAttribution(const std::string& folder, std::shared_ptr<CollectorDelivery> d)
    : writer((std::filesystem::path(folder) / kFileName).string()), delivery(std::move(d)) {}

void LocalAttribution::TrackAdRevenue(const AdRevenueRecord& r) {
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    record["time"] = WallClock::IsoText(WallClock::Now());
    if (delivery) {
        // Gathered in an object of their own so they can travel as one text under parameters.
        const nlohmann::ordered_json fields = {{"source", r.source},     {"revenue", r.revenue},
                                               {"currency", r.currency}, {"network", r.network},
                                               {"unit", r.unit},         {"placement", r.placement}};
        record["user_id"] = "";
        record["kind"] = "ad_revenue";
        record["name"] = "ad_revenue";
        // Invalid UTF-8 in a network or placement name is replaced, as dump would otherwise throw.
        record["parameters"] = fields.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        delivery->Push(record);
        return;
    }
    // In the file the same values stay at the top level, with revenue kept as a JSON value.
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
