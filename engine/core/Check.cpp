#include "engine/core/Check.h"
#include <cstdio>
#include <cstdlib>

namespace eng {

void CheckFailed(const char* condition, const char* what, const char* file, int line) {
    // Straight to stderr: a log capture in a test must not swallow it.
    std::fprintf(stderr, "Check failed: %s (%s) at %s:%d\n", what, condition, file, line);
    std::fflush(stderr);
    std::abort();
}

} // namespace eng
