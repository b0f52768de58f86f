// One libFuzzer entry per check; SB_FUZZ_TARGET names the check (see fuzz/CMakeLists.txt).
#include "fuzz/checks/FuzzChecks.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A static initialiser runs once, so the name is looked up on the first input and later inputs
    // skip the search.
    static const FuzzChecks::Check check = [] {
        FuzzChecks::Check c = FuzzChecks::Find(SB_FUZZ_TARGET);
        if (!c) {
            std::fprintf(stderr, "no fuzz check named %s\n", SB_FUZZ_TARGET);
            std::abort();
        }
        return c;
    }();
    const std::string problem = check(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!problem.empty()) {
        std::fprintf(stderr, "%s: %s\n", SB_FUZZ_TARGET, problem.c_str());
        // An abort is how libFuzzer learns that this input failed; an empty string from the check
        // means it passed.
        std::abort();
    }
    return 0;
}
