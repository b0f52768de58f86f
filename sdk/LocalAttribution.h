#pragma once
#include "sdk/AttributionService.h"
#include "sdk/CollectorDelivery.h"
#include "sdk/JsonLineWriter.h"
#include <memory>

namespace sdk {

// The attribution stand-in: each ad revenue record goes as one JSON line to
// attribution.jsonl in the given folder, or, with a delivery, to a collector in
// the analytics records' form (kind and name "ad_revenue", the fields as parameters).
class LocalAttribution final : public AttributionService {
public:
    static constexpr const char* kFileName = "attribution.jsonl";

    explicit LocalAttribution(const std::string& folder, std::shared_ptr<CollectorDelivery> delivery = nullptr);
    void TrackAdRevenue(const AdRevenueRecord& record) override;
    const std::string& FilePath() const { return writer.Path(); }

private:
    JsonLineWriter writer;
    std::shared_ptr<CollectorDelivery> delivery;
};

} // namespace sdk
