#pragma once

// SB_CHECK(condition, what) stops the program when a broken invariant shows:
// a programmer error, never bad data or a failing environment (those are
// logged and handled). On in debug builds (the debug and asan presets, or
// -DSB_CHECKS=ON); elsewhere it compiles to nothing and does not evaluate its
// arguments, so the code after it must still cope.
#if defined(SB_CHECKS) && SB_CHECKS
#define SB_CHECK(condition, what)                                                                                      \
    ((condition) ? static_cast<void>(0) : ::eng::CheckFailed(#condition, what, __FILE__, __LINE__))
#define SB_CHECKS_ON 1
#else
#define SB_CHECK(condition, what) static_cast<void>(0)
#define SB_CHECKS_ON 0
#endif

namespace eng {

// Prints the failed check to stderr and aborts.
[[noreturn]] void CheckFailed(const char* condition, const char* what, const char* file, int line);

} // namespace eng
