#include "core/base/Logger.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tamov {
namespace {

class RecordingLogger : public Logger {
public:
    void notify(Level level, const char* text) override { calls.emplace_back(level, text); }
    std::vector<std::pair<int, std::string>> calls;
};

// Reads what the standard logger wrote by redirecting the standard file descriptors.
class StdLoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef __EMSCRIPTEN__
        // The runtime writes the standard streams from JavaScript; descriptors cannot be redirected.
        GTEST_SKIP() << "standard streams cannot be captured here";
#endif
    }
};

TEST(LoggerTest, ErrorPassesTheTextUnchangedAtLevelOne)
{
    RecordingLogger recorder;
    Logger& log = recorder;
    // One message in three calls, as the scene unpacker reports a resource: nothing may be added
    // between or after the parts, or the page's log shows stray prefixes and line ends.
    log.error("Scene unpacking failed: ");
    log.error("tiles/3_4.sff");
    log.error("\n");
    log.notify(static_cast<Logger::Level>(7), "x");

    const std::vector<std::pair<int, std::string>> expected = {
        {1, "Scene unpacking failed: "}, {1, "tiles/3_4.sff"}, {1, "\n"}, {7, "x"}};
    EXPECT_EQ(recorder.calls, expected);
}

TEST(LoggerTest, NullTextReachesLoggerAsEmptyString)
{
    // A logger writing with fputs would crash on null.
    RecordingLogger recorder;
    recorder.error(nullptr);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].second, "");
}

#if GTEST_HAS_STREAM_REDIRECTION
struct StreamCase {
    int level;
    bool toStderr;
};

// The standard logger splits at 2: errors (and anything below) to stderr, from 2 on to stdout.
const StreamCase kStreamCases[] = {
    {1, true},   // every message the viewer issues
    {0, true},   // below Error still counts as an error
    {-5, true},  // negative levels are not mistaken for "high"
    {2, false},  // the first level for standard output
    {40, false}, // any higher level
};

TEST_F(StdLoggerTest, WritesExactBytesToTheStreamOfTheLevel)
{
    for (const StreamCase& c : kStreamCases) {
        SCOPED_TRACE(c.level);
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        StdLogger().notify(static_cast<Logger::Level>(c.level), "abc");
        const std::string out = ::testing::internal::GetCapturedStdout();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.toStderr ? err : out, "abc");
        EXPECT_EQ(c.toStderr ? out : err, "");
    }
}

TEST_F(StdLoggerTest, StandardIsOneStdLoggerForTheWholeProcess)
{
    EXPECT_NE(dynamic_cast<StdLogger*>(&Logger::Standard()), nullptr);
    EXPECT_EQ(&Logger::Standard(), &Logger::Standard());
    ::testing::internal::CaptureStderr();
    Logger::Standard().error("abc");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "abc");
}
#endif

} // namespace
} // namespace tamov
