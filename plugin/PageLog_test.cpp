// The viewer's own log: where its messages go while scripting objects come and go.
#include "plugin/PageLog.h"

#include <gtest/gtest.h>

#include <string>

namespace tamov {
namespace {

class Page : public Logger {
public:
    void notify(Level, const char* text) override { received += text; }
    std::string received;
};

TEST(PageLogTest, MessagesGoToTheAttachedPageOnly)
{
    PageLog log;
    Page older, newer;
    log.attach(&older);
    // A scripting object made again before the old one is gone: the old one's leaving must not
    // silence the new one.
    log.attach(&newer);
    log.detach(&older);
    log.error("Tiling specification is invalid.\n");
    EXPECT_EQ(older.received, "");
    EXPECT_EQ(newer.received, "Tiling specification is invalid.\n");
}

#if GTEST_HAS_STREAM_REDIRECTION
TEST(PageLogTest, WithoutAPageMessagesGoToStandardError)
{
    PageLog log;
    Page page;
    log.attach(&page);
    log.detach(&page);
    ::testing::internal::CaptureStderr();
    log.error("Failed to read height field.");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Failed to read height field.");
    EXPECT_EQ(page.received, "");
}
#endif

} // namespace
} // namespace tamov
