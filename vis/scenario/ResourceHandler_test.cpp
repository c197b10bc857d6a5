/*
 * Exercises the handler's request lifecycle through an in-memory queue and a ScenarioManager. Each
 * test drives process() through a file's arrival, failure or pending state. It then checks what
 * the handler read, what text reached the captured log, and that the queue's count of outstanding
 * requests drops back to zero.
 */
#include "vis/scenario/ResourceHandler.h"

#include "core/testing/CaptureLogger.h"
#include "vis/scenario/ScenarioManager.h"
#include "vis/testing/GlTestContext.h"
#include "vis/testing/MemoryQueue.h"

#include <memory>
#include <new>
#include <string>

namespace tamov {
namespace {

using testing::CaptureLogger;

// Records the bytes of the last handle() and how often it ran, so a test can tell a handled file
// from a reported one.
class RecordingHandler : public ResourceHandler {
public:
    using ResourceHandler::ResourceHandler;
    std::string data;
    int handled = 0;

protected:
    void handle(const char* bytes, unsigned int size) override
    {
        data.assign(bytes, size);
        ++handled;
    }
};

class ResourceHandlerTest : public testing::GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        manager = std::make_unique<ScenarioManager>(&queue, nullptr, log);
    }
    void TearDown() override
    {
        // The manager goes first, so the request count that follows also covers anything it held.
        manager.reset();
        EXPECT_EQ(0u, queue.requests()) << "every resource went back to the queue";
        GlTest::TearDown();
    }

    testing::MemoryQueue queue;
    CaptureLogger log;
    std::unique_ptr<ScenarioManager> manager;
};

TEST_F(ResourceHandlerTest, CompletesOnceWhenTheResourceHasArrivedOrFailed)
{
    // One row per final state: a file with bytes, a name added with addEmpty, and a name never
    // added.
    struct Case {
        const char* what;
        enum { File, Empty, Missing } kind;
        bool handled;
        const char* message;
    };
    const Case cases[] = {
        // Arrived: the bytes are handled.
        {"available", Case::File, true, ""},
        // Present but unreadable: reported, not handled.
        {"invalid", Case::Empty, false, "Failed to access resource 'invalid'."},
        // Not there at all: reported, not handled.
        {"missing", Case::Missing, false, "Failed to access resource 'missing'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A missing row adds nothing, so the queue knows no such name.
        if (c.kind == Case::File)
            queue.addFile(c.what, {'a', 'b', 'c'});
        else if (c.kind == Case::Empty)
            queue.addEmpty(c.what);
        // The rows share one logger, so only the text this row adds is compared.
        const std::string before = log.text();
        RecordingHandler handler(manager.get(), c.what);
        // The file's state is set before the handler exists, so the first poll already completes.
        EXPECT_TRUE(handler.process());
        EXPECT_EQ(c.handled ? 1 : 0, handler.handled);
        if (c.handled) {
            EXPECT_EQ("abc", handler.data);
        }
        EXPECT_EQ(std::string(c.message), log.text().substr(before.size()));
        // The resource goes back within the same process() call that completes.
        EXPECT_EQ(0u, queue.requests()) << "the resource went back at once";
        // Done for good.
        EXPECT_FALSE(handler.process());
        EXPECT_EQ(c.handled ? 1 : 0, handler.handled);
    }
}

TEST_F(ResourceHandlerTest, WaitsWhileTheResourceIsLoading)
{
    // The file stays pending until the test completes its live resource.
    queue.addPending("slow", {'x', 'y'});
    RecordingHandler handler(manager.get(), "slow");
    // Repeated polls while the file is pending answer false and never reach handle().
    EXPECT_FALSE(handler.process());
    EXPECT_FALSE(handler.process());
    EXPECT_EQ(0, handler.handled);
    // Marking the resource Available lets the next poll read the stored bytes.
    queue.live("slow")->complete(Resource::Available);
    EXPECT_TRUE(handler.process());
    EXPECT_EQ("xy", handler.data);
}

TEST_F(ResourceHandlerTest, GivesBackAResourceStillPendingWhenDestroyed)
{
    queue.addPending("slow", {'x'});
    {
        RecordingHandler handler(manager.get(), "slow");
        // Construction alone issues the request; the destructor must give it back while it is
        // still pending.
        EXPECT_EQ(1u, queue.requests());
    }
    EXPECT_EQ(0u, queue.requests());
}

TEST_F(ResourceHandlerTest, ReportsNamesOfAnyLengthWhole)
{
    // Far longer than a fixed message buffer would hold.
    const std::string name(5000, 'n');
    // No file is added, so the request fails, and the whole 5000-character name must appear in the
    // message.
    RecordingHandler handler(manager.get(), name.c_str());
    EXPECT_TRUE(handler.process());
    EXPECT_EQ("Failed to access resource '" + name + "'.", log.text());
}

TEST_F(ResourceHandlerTest, AnEmptyFileIsHandledAsNoBytes)
{
    // Available without a buffer: the reader still gets valid memory of size 0.
    queue.addFile("empty", {});
    RecordingHandler handler(manager.get(), "empty");
    EXPECT_TRUE(handler.process());
    EXPECT_EQ(1, handler.handled);
    EXPECT_EQ("", handler.data);
}

// A handler whose file needs more memory than there is: its allocation fails part-way.
class HungryHandler : public ResourceHandler {
public:
    using ResourceHandler::ResourceHandler;
    int abandoned = 0;

protected:
    // Throws as a failed allocation would, so process() takes its out-of-memory branch.
    void handle(const char*, unsigned int) override { throw std::bad_alloc(); }
    void abandon() override { ++abandoned; }
};

TEST_F(ResourceHandlerTest, RunningOutOfMemoryIsReportedAndTheLoadAbandoned)
{
    queue.addFile("huge", {'x'});
    HungryHandler handler(manager.get(), "huge");
    // Running out of memory still completes the request: the resource is freed, the message is
    // logged with its trailing newline, and abandon() runs exactly once.
    EXPECT_TRUE(handler.process()) << "done with the file";
    EXPECT_EQ(1, handler.abandoned);
    EXPECT_EQ("Out of memory while loading 'huge'.\n", log.text());
    EXPECT_EQ(0u, queue.requests()) << "the resource went back";
}

} // namespace
} // namespace tamov
