#pragma once
#include <cstdint>

// This process's memory as the kernel counts it (Linux /proc), in bytes.
class ProcessMemory {
public:
    static int64_t Resident();     // VmRSS now
    static int64_t PeakResident(); // VmHWM, the most resident so far
};
