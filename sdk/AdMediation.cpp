/*
 * Gives the text name of an ad error code, falling back to "NoFill" for a value outside the
 * enumeration.
 */
#include "sdk/AdMediation.h"

namespace sdk {

std::string_view AdErrorCodeName(AdErrorCode code) {
    switch (code) {
    case AdErrorCode::NoFill: return "NoFill";
    case AdErrorCode::NoNetwork: return "NoNetwork";
    case AdErrorCode::NotInitialized: return "NotInitialized";
    case AdErrorCode::InvalidAdUnit: return "InvalidAdUnit";
    case AdErrorCode::NotReady: return "NotReady";
    case AdErrorCode::DisplayFailed: return "DisplayFailed";
    }
    return "NoFill";
}

} // namespace sdk
