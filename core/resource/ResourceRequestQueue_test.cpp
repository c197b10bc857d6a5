#include "core/resource/ResourceRequestQueue.h"

#include "core/resource/Resource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

namespace tamov {
namespace {

std::atomic<int> g_destroyed{0};

class StubRes : public Resource {
public:
    void* getData(unsigned int& size) const override
    {
        size = 0;
        return nullptr;
    }
    unsigned int memSize() const override { return 0; }

protected:
    ~StubRes() override { ++g_destroyed; }
};

// The base queue's bookkeeping with resources that hold nothing.
class StubQueue : public ResourceRequestQueue {
public:
    Resource* request(const char*) override { return track(new StubRes); }
};

class ResourceRequestQueueTest : public ::testing::Test {
protected:
    void SetUp() override { g_destroyed = 0; }
    StubQueue queue;
};

struct ResolveCase {
    const char* base;
    const char* sub;
    const char* name;
    unsigned int outSize;
    const char* expected;
};

const ResolveCase kResolveCases[] = {
    // Concatenated as given, nothing inserted or normalised.
    {"D:/scn/", "", "tiles/a.sff", 1024, "D:/scn/tiles/a.sff"},
    {"D:/scn/", "sub/", "tiles/a.sff", 1024, "D:/scn/sub/tiles/a.sff"},
    {"/srv/scn", "", "hf.grd", 1024, "/srv/scnhf.grd"},
    {"", "", "scenario.json", 1024, "scenario.json"},
    // 7 + 4 + 11 = 22 characters need 23 bytes with the terminating zero.
    {"D:/scn/", "sub/", "tiles/a.sff", 23, "D:/scn/sub/tiles/a.sff"},
    {"D:/scn/", "sub/", "tiles/a.sff", 22, ""},
    // The sub directory alone can overflow the buffer too.
    {"", "data/rev/", "", 9, ""},
    {"", "data/rev/", "", 10, "data/rev/"},
    // No name resolves to nothing, not to the bare directory.
    {"D:/scn/", "", nullptr, 1024, ""},
};

TEST_F(ResourceRequestQueueTest, ResolveConcatenatesOrGivesEmptyPath)
{
    for (const ResolveCase& c : kResolveCases) {
        SCOPED_TRACE(std::string(c.name ? c.name : "(null)") + " into " + std::to_string(c.outSize));
        queue.setBaseDirectory(c.base);
        queue.setSubDir(c.sub);
        // Guard bytes after the buffer show any write past outSize.
        std::vector<char> out(c.outSize + 8, 'x');
        queue.resolve(c.name, out.data(), c.outSize);
        EXPECT_STREQ(out.data(), c.expected);
        for (std::size_t i = c.outSize; i < out.size(); ++i)
            ASSERT_EQ(out[i], 'x') << "byte " << i << " written";
    }
}

TEST_F(ResourceRequestQueueTest, ResolveIntoNoBufferWritesNothing)
{
    queue.setBaseDirectory("D:/scn/");
    char out[4] = {'x', 'x', 'x', 'x'};
    queue.resolve("a", out, 0);
    EXPECT_EQ(std::memcmp(out, "xxxx", 4), 0);
    queue.resolve("a", nullptr, 1024); // must not crash
}

TEST_F(ResourceRequestQueueTest, SetBaseDirectoryClearsSubDirectory)
{
    char out[1024];
    queue.setBaseDirectory("D:/scn/");
    queue.setSubDir("sub/");
    queue.setBaseDirectory("E:/x/");
    queue.resolve("tiles/a.sff", out, sizeof out);
    EXPECT_STREQ(out, "E:/x/tiles/a.sff");

    // A null directory counts as empty rather than crashing.
    queue.setSubDir(nullptr);
    queue.setBaseDirectory(nullptr);
    queue.resolve("tiles/a.sff", out, sizeof out);
    EXPECT_STREQ(out, "tiles/a.sff");
}

TEST_F(ResourceRequestQueueTest, RequestsCountsOutstandingResources)
{
    EXPECT_EQ(queue.requests(), 0u);
    Resource* a = queue.request("a");
    Resource* b = queue.request("b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a, b);
    EXPECT_EQ(a->getState(), Resource::Created);
    EXPECT_EQ(queue.requests(), 2u);

    queue.freeRes(a);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(queue.requests(), 1u);
    EXPECT_EQ(g_destroyed, 1);
    queue.freeRes(b);
    EXPECT_EQ(queue.requests(), 0u);
    EXPECT_EQ(g_destroyed, 2);
}

TEST_F(ResourceRequestQueueTest, FreeResOfNullChangesNothing)
{
    Resource* kept = queue.request("a");
    Resource* none = nullptr;
    queue.freeRes(none);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(queue.requests(), 1u);
    EXPECT_EQ(g_destroyed, 0);
    queue.freeRes(kept);
}

TEST_F(ResourceRequestQueueTest, FreeResLeavesResourcesOfOtherQueuesAlone)
{
    // Returning a resource to the wrong queue (or a stale copy of a pointer already returned) must
    // not destroy it: its owner still uses it and would later free it a second time.
    StubQueue other;
    Resource* res = other.request("a");
    Resource* alias = res;
    queue.freeRes(alias);
    EXPECT_EQ(alias, nullptr);
    EXPECT_EQ(g_destroyed, 0);
    EXPECT_EQ(res->getState(), Resource::Created); // still alive (ASan would report otherwise)
    EXPECT_EQ(other.requests(), 1u);
    other.freeRes(res);
    EXPECT_EQ(g_destroyed, 1);
}

TEST_F(ResourceRequestQueueTest, CopiesTakeDirectoriesAndOutstandingSet)
{
    queue.setBaseDirectory("D:/scn/");
    queue.setSubDir("sub/");
    Resource* res = queue.request("a");

    StubQueue copy(queue);
    StubQueue assigned;
    assigned.setBaseDirectory("E:/x/");
    Resource* own = assigned.request("b");
    assigned.freeRes(own);
    assigned = queue;
    assigned = static_cast<const StubQueue&>(assigned); // self-assignment keeps everything

    for (const StubQueue* q : {&copy, &assigned}) {
        char out[1024];
        q->resolve("a", out, sizeof out);
        EXPECT_STREQ(out, "D:/scn/sub/a");
        EXPECT_EQ(q->requests(), 1u);
    }
    // The set holds pointers: the resource itself was not duplicated.
    queue.freeRes(res);
    EXPECT_EQ(g_destroyed, 2);
}

TEST_F(ResourceRequestQueueTest, RequestAndFreeFromTwoThreads)
{
    // The main thread requests while the worker returns resources: the outstanding set must
    // stay consistent (and ThreadSanitizer quiet).
    constexpr int Iterations = 20000;
    auto churn = [this] {
        for (int i = 0; i < Iterations; ++i) {
            Resource* res = queue.request("a");
            (void)queue.requests();
            queue.freeRes(res);
        }
    };
    std::thread worker(churn);
    churn();
    worker.join();
    EXPECT_EQ(queue.requests(), 0u);
    EXPECT_EQ(g_destroyed, 2 * Iterations);
}

} // namespace
} // namespace tamov
