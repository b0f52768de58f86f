/*
 * Makes a random 128-bit identifier the first time one is asked for and returns the stored one
 * from then on; a stored value that fails the form check is replaced.
 */
#include "sdk/DeviceIdentifier.h"
#include "engine/store/PreferenceStore.h"
#include <random>

namespace sdk {

bool DeviceIdentifier::IsWellFormed(const std::string& id) {
    if (id.size() != 32) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string DeviceIdentifier::Get() {
    std::string id = eng::PreferenceStore::GetString(kStoreKey);
    if (IsWellFormed(id)) return id;
    std::random_device device;
    static constexpr char kHex[] = "0123456789abcdef";
    id.assign(32, '0');
    for (size_t i = 0; i < id.size(); i += 8) {
        // One 32-bit draw fills eight characters, lowest four bits first: 0x1234ABCD becomes
        // "dcba4321".
        uint32_t bits = device();
        for (size_t k = 0; k < 8; ++k, bits >>= 4) id[i + k] = kHex[bits & 0xFu];
    }
    eng::PreferenceStore::SetString(kStoreKey, id);
    return id;
}

} // namespace sdk
