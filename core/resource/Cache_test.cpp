#include "core/resource/Cache.h"

#include "core/base/Logger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tamov {
namespace {

// An entry whose size the test sets; its destruction is recorded so evictions can be checked.
class TestItem : public CachedItem {
public:
    TestItem(const char* id, std::vector<std::string>* destroyed) : CachedItem(id), m_destroyed(destroyed) {}
    ~TestItem() override { m_destroyed->push_back(id()); }
    void setSize(unsigned int size) { m_size = size; }

private:
    std::vector<std::string>* m_destroyed;
};

class TestCache : public Cache {
public:
    TestCache() : Cache(nullptr, Logger::Standard()) {}
    ~TestCache() override { clear(); }

    TestItem* request(const char* id) { return static_cast<TestItem*>(requestImpl(id)); }

    int produced = 0;
    std::vector<std::string> destroyed;

protected:
    CachedItem* produce(const char* id) override
    {
        ++produced;
        return new TestItem(id, &destroyed);
    }
};

class CacheTest : public ::testing::Test {
protected:
    // Requests id in the given frame with the given size; the counter ends at currentFrame.
    TestItem* put(const char* id, unsigned int frame, unsigned int size)
    {
        while (cache.frame() < frame)
            cache.incFrame();
        TestItem* item = cache.request(id);
        item->setSize(size);
        return item;
    }
    void advanceTo(unsigned int frame)
    {
        while (cache.frame() < frame)
            cache.incFrame();
    }
    std::vector<std::string> destroyedSorted() const
    {
        std::vector<std::string> d = cache.destroyed;
        std::sort(d.begin(), d.end());
        return d;
    }

    TestCache cache;
};

TEST_F(CacheTest, RequestFindsTheSameItemAndProducesOnce)
{
    TestItem* a = cache.request("tile_1_2.sff");
    EXPECT_EQ(a, cache.request("tile_1_2.sff"));
    EXPECT_EQ(1, cache.produced);
    // Ids are compared bytewise: case matters.
    EXPECT_NE(a, cache.request("Tile_1_2.sff"));
    EXPECT_EQ(2, cache.produced);
    EXPECT_STREQ("tile_1_2.sff", a->id());
}

TEST_F(CacheTest, LookupsStayCorrectAfterInsertsInAnyOrderAndAReduce)
{
    // Bytes above 0x7F sort after ASCII as strcmp orders them; a signed comparison would misplace
    // them and later binary searches would miss, producing duplicates.
    const char* ids[] = {"m", "\xC3\xA9t\xC3\xA9", "a", "z", "\x80", "A", "", "mm", "b\xFF", "b"};
    for (const char* id : ids)
        put(id, 1, 1);
    advanceTo(2);
    put("late", 2, 100);
    EXPECT_TRUE(cache.reduce(100)); // evicts the frame-1 items, re-sorts the rest by id
    const int produced = cache.produced;
    for (const char* id : ids)
        cache.request(id);
    cache.request("late");
    EXPECT_EQ(produced + 10, cache.produced) << "every evicted id made anew, the kept one found";
    for (const char* id : ids)
        cache.request(id);
    EXPECT_EQ(produced + 10, cache.produced) << "second round finds every id";
}

struct ReduceCase {
    const char* what;
    std::vector<std::pair<unsigned int, unsigned int>> frameAndSize; // item i is "i<index>"
    unsigned int currentFrame;
    unsigned int budget;
    bool changed;
    std::vector<std::string> evicted; // sorted ids
};

class CacheReduceTest : public CacheTest, public ::testing::WithParamInterface<ReduceCase> {};

TEST_P(CacheReduceTest, EvictsOldestFirstAndSparesTheCurrentFrame)
{
    const ReduceCase& c = GetParam();
    // Stamps are set directly so rows can put items above the counter (pins, resets).
    for (size_t i = 0; i < c.frameAndSize.size(); ++i) {
        TestItem* item = cache.request(("i" + std::to_string(i)).c_str());
        item->setSize(c.frameAndSize[i].second);
        item->setReqFrame(c.frameAndSize[i].first);
    }
    cache.resetFrame();
    advanceTo(c.currentFrame);

    EXPECT_EQ(c.changed, cache.reduce(c.budget));
    EXPECT_EQ(c.evicted, destroyedSorted());
    EXPECT_EQ(c.frameAndSize.size() - c.evicted.size(), cache.itemCount());
}

INSTANTIATE_TEST_SUITE_P(
    Examples, CacheReduceTest,
    ::testing::Values(
        // Under budget: nothing is touched and the answer is "unchanged".
        ReduceCase{"at budget", {{1, 10}, {2, 10}, {3, 10}}, 3, 30, false, {}},
        // Worked example: 30 bytes, budget 15: frame 1 goes (20 left), frame 2 goes (10 <= 15).
        ReduceCase{"budget 15", {{1, 10}, {2, 10}, {3, 10}}, 3, 15, true, {"i0", "i1"}},
        // Stops as soon as the total fits: 30 - 10 = 20 <= 25.
        ReduceCase{"budget 25", {{1, 10}, {2, 10}, {3, 10}}, 3, 25, true, {"i0"}},
        // reduce(0) keeps what the current frame requested.
        ReduceCase{"budget 0", {{1, 10}, {2, 10}, {3, 10}}, 3, 0, true, {"i0", "i1"}},
        // Destroying only zero-sized entries does not change the total.
        ReduceCase{"zero sized", {{1, 0}, {3, 10}}, 3, 5, false, {"i0"}},
        // A pinned entry outlives reduce(0).
        ReduceCase{"pinned", {{1, 10}, {Cache::Pinned, 10}}, 3, 0, true, {"i0"}},
        // After resetFrame, entries stamped above the counter are protected.
        ReduceCase{"after reset", {{5, 10}, {7, 10}}, 0, 0, false, {}},
        // Sizes whose sum passes 4 GiB must not wrap below the budget.
        ReduceCase{
            "no wrap", {{1, 0x80000000u}, {2, 0x80000000u}, {3, 0x80000000u}}, 3, 0x90000000u, true, {"i0", "i1"}}),
    [](const ::testing::TestParamInfo<ReduceCase>& info) {
        std::string name = info.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(CacheTest, MemSizeSaturatesInsteadOfWrapping)
{
    put("a", 1, 0x80000000u);
    put("b", 1, 0x80000000u);
    EXPECT_EQ(0xFFFFFFFFu, cache.memSize());
}

TEST_F(CacheTest, RequestAfterPinningEndsIt)
{
    put("sky.rgb.dds", 1, 10)->setReqFrame(Cache::Pinned);
    advanceTo(3);
    EXPECT_FALSE(cache.reduce(0)) << "pinned";
    cache.request("sky.rgb.dds"); // stamped with frame 3 again
    advanceTo(4);
    EXPECT_TRUE(cache.reduce(0));
    EXPECT_EQ(0u, cache.itemCount());
}

TEST_F(CacheTest, UnpackTokenOncePerFrameStep)
{
    EXPECT_TRUE(cache.unpack()) << "starts free";
    EXPECT_FALSE(cache.unpack());
    cache.incFrame();
    EXPECT_TRUE(cache.unpack());
    EXPECT_FALSE(cache.unpack());
    cache.resetFrame();
    EXPECT_FALSE(cache.unpack()) << "resetFrame leaves the token taken";
    EXPECT_EQ(0u, cache.frame());
}

TEST_F(CacheTest, ClearDestroysEverythingAndKeepsTheCounter)
{
    put("a", 2, 1);
    put("b", 2, 1);
    cache.clear();
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), destroyedSorted());
    EXPECT_EQ(0u, cache.itemCount());
    EXPECT_EQ(2u, cache.frame());
    cache.request("a");
    EXPECT_EQ(3, cache.produced) << "a former id is produced anew";
}

TEST(CacheLifetime, DestructorDestroysTheItems)
{
    std::vector<std::string> destroyed;
    {
        class OwnLogCache : public Cache {
        public:
            explicit OwnLogCache(std::vector<std::string>* log) : Cache(nullptr, Logger::Standard()), m_log(log) {}
            CachedItem* get(const char* id) { return requestImpl(id); }

        protected:
            CachedItem* produce(const char* id) override { return new TestItem(id, m_log); }

        private:
            std::vector<std::string>* m_log;
        } cache(&destroyed);
        cache.get("x");
        cache.get("y");
    }
    EXPECT_EQ(2u, destroyed.size());
}

} // namespace
} // namespace tamov
