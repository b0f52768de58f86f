#include "bench/gamerun/ProcessMemory.h"
#include <cstdio>
#include <cstring>

namespace {
int64_t StatusField(const char* name) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    int64_t kb = -1;
    const size_t n = std::strlen(name);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, name, n) == 0 && line[n] == ':') {
            long long v = 0;
            if (std::sscanf(line + n + 1, "%lld", &v) == 1) kb = v;
            break;
        }
    std::fclose(f);
    return kb < 0 ? -1 : kb * 1024;
}
} // namespace

int64_t ProcessMemory::Resident() { return StatusField("VmRSS"); }
int64_t ProcessMemory::PeakResident() { return StatusField("VmHWM"); }
