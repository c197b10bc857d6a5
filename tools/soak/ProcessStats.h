#pragma once

#include <cstddef>

namespace tamov::soak {

/// What the process holds now, from the kernel's and the allocator's own accounting.
struct ProcessStats {
    /// Resident memory (VmRSS), bytes.
    std::size_t resident = 0;
    /// Bytes allocated and not freed through malloc (in use, not counting the allocator's reserve).
    std::size_t heap = 0;
    /// Threads of the process.
    int threads = 0;

    /// The figures now, after returning the allocator's free memory to the system.
    static ProcessStats Now();
};

} // namespace tamov::soak
