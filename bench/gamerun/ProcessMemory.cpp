/*
 * Reads this process's memory figures from two text sources: /proc/self/status for resident sizes
 * and glibc's malloc_info XML for the heap. Small parsing helpers return -1 for a missing value,
 * and the heap query turns any such gap into a Heap whose fields are both -1.
 */
#include "bench/gamerun/ProcessMemory.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <string>

namespace {
int64_t StatusField(const char* name) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    int64_t kb = -1;
    // The length is used to demand a colon right after the name, so a longer field that merely
    // starts with it does not match.
    const size_t n = std::strlen(name);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, name, n) == 0 && line[n] == ':') {
            long long v = 0;
            if (std::sscanf(line + n + 1, "%lld", &v) == 1) kb = v;
            break;
        }
    std::fclose(f);
    // The kernel reports kB: 2048 becomes 2097152 bytes.
    return kb < 0 ? -1 : kb * 1024;
}
} // namespace

int64_t ProcessMemory::Resident() { return StatusField("VmRSS"); }
int64_t ProcessMemory::PeakResident() { return StatusField("VmHWM"); }

namespace {
// The value of `attr="..."` in the first element of `text` that starts with `open`.
int64_t Attribute(const std::string& text, const std::string& open, const char* attr) {
    const size_t at = text.find(open);
    if (at == std::string::npos) return -1;
    const std::string key = std::string(attr) + "=\"";
    const size_t v = text.find(key, at);
    if (v == std::string::npos) return -1;
    return std::strtoll(text.c_str() + v + key.size(), nullptr, 10);
}
} // namespace

ProcessMemory::Heap ProcessMemory::CHeap() {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* f = open_memstream(&buffer, &size);
    if (!f) return {};
    const int rc = malloc_info(0, f);
    // Closing the stream makes buffer and size final, so it must come before they are read. The
    // buffer then belongs to the caller, hence the free below.
    std::fclose(f);
    std::string xml(buffer ? buffer : "", size);
    std::free(buffer);
    // The totals over every arena follow the last arena's block.
    const size_t last = xml.rfind("</heap>");
    if (rc != 0 || last == std::string::npos) return {};
    const std::string totals = xml.substr(last);
    const int64_t fast = Attribute(totals, "<total type=\"fast\"", "size");
    const int64_t rest = Attribute(totals, "<total type=\"rest\"", "size");
    const int64_t mapped = Attribute(totals, "<total type=\"mmap\"", "size");
    const int64_t system = Attribute(totals, "<system type=\"current\"", "size");
    if (fast < 0 || rest < 0 || mapped < 0 || system < 0) return {};
    // With system 1000, fast 50, rest 250 and mapped 400, this gives 1100 in use and 300 held
    // free.
    return {system - fast - rest + mapped, fast + rest};
}
