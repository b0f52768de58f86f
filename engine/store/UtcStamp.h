#pragma once
#include <string>

namespace eng {

// The clock's time now in UTC as "yyyyMMdd-HHmmss", for the names of texts set aside.
std::string UtcStamp();

} // namespace eng
