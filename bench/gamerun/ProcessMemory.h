#pragma once
#include <cstdint>

// This process's memory as the kernel counts it (Linux /proc), in bytes.
class ProcessMemory {
public:
    static int64_t Resident();     // VmRSS now
    static int64_t PeakResident(); // VmHWM, the most resident so far

    // The C heap over all of glibc's arenas (the driver's threads have their
    // own): bytes handed out, and bytes freed but still held by the allocator.
    // -1 when glibc does not say.
    struct Heap {
        int64_t inUse = -1;
        int64_t heldFree = -1;
    };
    static Heap CHeap();
};
