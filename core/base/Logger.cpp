#include "core/base/Logger.h"

#include <atomic>
#include <cstdio>

namespace tamov {

namespace {
StdLogger g_stdLogger;
// Read on any thread by Notify; written only by the host when its logger comes and goes.
std::atomic<Logger*> g_logger{&g_stdLogger};
} // namespace

void Logger::Notify(Level level, const char* text)
{
    g_logger.load(std::memory_order_acquire)->notify(level, text ? text : "");
}

void Logger::SetLogger(Logger* logger)
{
    g_logger.store(logger ? logger : &g_stdLogger, std::memory_order_release);
}

void StdLogger::notify(Level level, const char* text)
{
    std::fputs(text, level <= Error ? stderr : stdout);
}

} // namespace tamov
