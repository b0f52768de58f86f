#pragma once
#include "sdk/RemoteConfigService.h"

namespace sdk {

// No remote configuration service: every fetch faults with reason Error on the
// next frame and every value reads empty.
class NullRemoteConfig final : public RemoteConfigService {
public:
    void SetDefaults(const ConfigDefaults&) override {}
    void Fetch(double cacheExpirySeconds, std::function<void(const FetchResult&)> done) override;
    ConfigInfo Info() const override { return info; }
    bool Activate() override { return false; }
    ConfigValue GetValue(std::string_view) const override { return {}; }

private:
    ConfigInfo info;
};

} // namespace sdk
