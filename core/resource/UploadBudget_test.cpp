/*
 * Checks that an UploadBudget admits the first upload of each frame and further ones only while
 * booked time stays below the budget, and that a cache's unpack follows the budget rather than its
 * frame step.
 */
#include "core/resource/UploadBudget.h"

#include "core/base/Logger.h"
#include "core/resource/Cache.h"

#include <gtest/gtest.h>

namespace tamov {
namespace {

TEST(UploadBudgetTest, FirstUploadOfAFrameAlwaysStartsTheRestWhileTimeIsLeft)
{
    struct Case {
        const char* what;
        double budget;
        double eachUpload;
        unsigned int expectedPerFrame;
    };
    // With a budget of 0.004 and 0.001 per upload, four spends reach 0.004, which is not below the
    // budget, so a fifth is refused; a 0.010 upload exceeds it after one.
    const Case cases[] = {
        {"no time at all still lets one through", 0.0, 0.001, 1},
        {"one upload longer than the budget", 0.004, 0.010, 1},
        {"uploads until the budget is spent", 0.004, 0.001, 4},
        {"instant uploads never run out", 0.004, 0.0, 50},
    };
    for (const Case& c : cases) {
        UploadBudget budget(c.budget);
        for (int frame = 0; frame < 2; ++frame) {
            budget.beginFrame();
            unsigned int started = 0;
            // The cap of 50 ends the loop when uploads take no time, since the spent time never
            // grows.
            while (budget.mayStart() && started < 50) {
                budget.spend(c.eachUpload);
                ++started;
            }
            EXPECT_EQ(c.expectedPerFrame, started) << c.what << ", frame " << frame;
            EXPECT_EQ(started, budget.started()) << c.what;
        }
        // A further beginFrame moves the second frame's count into startedLastFrame.
        budget.beginFrame();
        EXPECT_EQ(c.expectedPerFrame, budget.startedLastFrame()) << c.what;
    }
}

TEST(UploadBudgetTest, ACacheWithABudgetUnpacksWhileItLasts)
{
    class NoItems : public Cache {
    public:
        NoItems() : Cache(nullptr, Logger::Standard()) {}

    protected:
        CachedItem* produce(const char*) override { return nullptr; }
    } cache;
    UploadBudget budget(0.004);
    cache.setUploadBudget(&budget);
    budget.beginFrame();
    EXPECT_TRUE(cache.unpack());
    {
        // The empty scope books the measured time as soon as the Upload is destroyed.
        const UploadBudget::Upload upload(&budget);
    }
    EXPECT_TRUE(cache.unpack()) << "a token would be gone; the budget is not";
    budget.spend(0.005);
    EXPECT_FALSE(cache.unpack()) << "spent";
    cache.incFrame();
    EXPECT_FALSE(cache.unpack()) << "the budget, not the cache's frame step, decides";
    budget.beginFrame();
    EXPECT_TRUE(cache.unpack());
}

} // namespace
} // namespace tamov
