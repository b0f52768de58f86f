#pragma once
#include "sdk/AttributionService.h"
#include "sdk/JsonLineWriter.h"

namespace sdk {

// Offline attribution: each ad revenue record goes as one JSON line to
// attribution.jsonl in the given folder.
class LocalAttribution final : public AttributionService {
public:
    static constexpr const char* kFileName = "attribution.jsonl";

    explicit LocalAttribution(const std::string& folder);
    void TrackAdRevenue(const AdRevenueRecord& record) override;
    const std::string& FilePath() const { return writer.Path(); }

private:
    JsonLineWriter writer;
};

} // namespace sdk
