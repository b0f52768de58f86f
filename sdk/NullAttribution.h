#pragma once
#include "sdk/AttributionService.h"

namespace sdk {

// No attribution service: records are dropped.
class NullAttribution final : public AttributionService {
public:
    void TrackAdRevenue(const AdRevenueRecord&) override {}
};

} // namespace sdk
