#include "plugin/host/web/MainThreadQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace tamov::host {
namespace {

// The queue is process-wide: each test takes owners of its own and drains what it posted.
TEST(MainThreadQueue, RunsCallsFromEveryThreadInTheOrderPosted)
{
    MainThreadQueue& queue = MainThreadQueue::Instance();
    const std::uint64_t owner = queue.newOwner();
    std::vector<std::string> ran;
    ASSERT_TRUE(queue.post(owner, [&] { ran.push_back("main 1"); }));
    std::thread worker([&] { queue.post(owner, [&] { ran.push_back("worker"); }); });
    worker.join();
    ASSERT_TRUE(queue.post(owner, [&] { ran.push_back("main 2"); }));
    EXPECT_TRUE(ran.empty()) << "nothing runs inside post";
    queue.drain();
    EXPECT_EQ(ran, (std::vector<std::string>{"main 1", "worker", "main 2"}));
}

TEST(MainThreadQueue, CallsPostedWhileDrainingWaitForTheNextDrain)
{
    MainThreadQueue& queue = MainThreadQueue::Instance();
    const std::uint64_t owner = queue.newOwner();
    int ran = 0;
    queue.post(owner, [&] {
        ++ran;
        queue.post(owner, [&] { ++ran; });
    });
    queue.drain();
    EXPECT_EQ(ran, 1);
    queue.drain();
    EXPECT_EQ(ran, 2);
}

TEST(MainThreadQueue, ADroppedOwnerLosesItsQueuedCallsAndLaterPostsOnly)
{
    MainThreadQueue& queue = MainThreadQueue::Instance();
    const std::uint64_t gone = queue.newOwner();
    const std::uint64_t staying = queue.newOwner();
    std::vector<std::string> ran;
    queue.post(staying, [&] { ran.push_back("staying 1"); });
    // A call of the same batch shuts the owner down: its later calls of that batch are dropped too.
    queue.post(staying, [&] { queue.drop(gone); });
    queue.post(gone, [&] { ran.push_back("gone"); });
    queue.post(staying, [&] { ran.push_back("staying 2"); });
    queue.drain();
    EXPECT_EQ(ran, (std::vector<std::string>{"staying 1", "staying 2"}));
    EXPECT_FALSE(queue.post(gone, [&] { ran.push_back("gone again"); }));
    EXPECT_FALSE(queue.post(staying, nullptr));
    queue.drain();
    EXPECT_EQ(ran.size(), 2u);
}

} // namespace
} // namespace tamov::host
