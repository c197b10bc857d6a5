#include "ProcessStats.h"

#include <malloc.h>

#include <cstdio>
#include <cstring>

namespace tamov::soak {

ProcessStats ProcessStats::Now()
{
    // Free memory goes back to the system first: otherwise resident memory shows the largest heap
    // there ever was, not what is held now.
    malloc_trim(0);
    ProcessStats stats;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            unsigned long value = 0;
            if (std::sscanf(line, "VmRSS: %lu kB", &value) == 1)
                stats.resident = value * 1024;
            else if (std::sscanf(line, "Threads: %lu", &value) == 1)
                stats.threads = static_cast<int>(value);
        }
        std::fclose(status);
    }
    stats.heap = mallinfo2().uordblks;
    return stats;
}

} // namespace tamov::soak
