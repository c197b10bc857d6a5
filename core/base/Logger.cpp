#include "core/base/Logger.h"

#include <cstdio>

namespace tamov {

Logger& Logger::Standard()
{
    // Never destroyed: a thread may still report while the process exits.
    static StdLogger* standard = new StdLogger();
    return *standard;
}

void StdLogger::notify(Level level, const char* text)
{
    std::fputs(text ? text : "", level <= Error ? stderr : stdout);
}

} // namespace tamov
