#pragma once
#include <string>

namespace sdk {

// The device's unique identifier: 32 lowercase hexadecimal characters made
// once and kept in the preference store (it reaches disk with the store's next flush).
class DeviceIdentifier {
public:
    static constexpr const char* kStoreKey = "device_unique_identifier";

    static std::string Get();
    static bool IsWellFormed(const std::string& id);
};

} // namespace sdk
