#pragma once
#include <string>

namespace sdk {

// One paid ad impression as the attribution service receives it.
struct AdRevenueRecord {
    std::string source;
    double revenue = 0.0;
    std::string currency;
    std::string network;
    std::string unit;
    std::string placement;
};

class AttributionService {
public:
    virtual ~AttributionService() = default;
    virtual void TrackAdRevenue(const AdRevenueRecord& record) = 0;
};

} // namespace sdk
