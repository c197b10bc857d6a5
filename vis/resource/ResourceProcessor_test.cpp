#include "vis/resource/ResourceProcessor.h"

#include "core/testing/CaptureLogger.h"
#include "vis/resource/AnnotationResource.h"
#include "vis/resource/AssImpResource.h"
#include "vis/resource/SceneResource.h"
#include "vis/resource/TextureResource.h"
#include "vis/testing/MemoryQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace tamov {
namespace {

using testing::MemoryQueue;
using testing::MemoryResource;
using namespace std::chrono_literals;

class TestProcessor : public ResourceProcessor {
public:
    using ResourceProcessor::ResourceProcessor;
    using ResourceProcessor::add;
};

// Counts its deletions; process() marks Loaded resources Ready, optionally after the processor's
// destruction has begun (seen as the expiry it sets), to catch a worker that deletes it meanwhile.
class FakeResource : public RenderResource {
public:
    FakeResource(const char* name, std::atomic<int>* deleted, bool holdUntilExpired = false)
        : RenderResource(name), m_deleted(deleted), m_hold(holdUntilExpired)
    {
    }
    ~FakeResource() override
    {
        EXPECT_FALSE(m_inProcess.load()) << name() << " deleted while its process() runs";
        ++*m_deleted;
    }
    void process() override
    {
        if (state() != Loaded)
            return;
        m_inProcess = true;
        entered = true;
        while (m_hold && !hasExpired())
            std::this_thread::sleep_for(1ms);
        setState(Ready);
        m_inProcess = false;
    }

    std::atomic<bool> entered{false};

private:
    std::atomic<int>* m_deleted;
    bool m_hold;
    std::atomic<bool> m_inProcess{false};
};

// The scene parser's outcomes that the processor has to survive.
class FakeScene : public SceneResource {
public:
    enum Mode { Parses, Fails, Throws };
    FakeScene(const char* name, Mode mode) : SceneResource(name), m_mode(mode) {}
    bool parse(void* data, unsigned int size) override
    {
        if (m_mode == Throws)
            throw std::bad_alloc();
        m_parsedBytes = size;
        return data && m_mode == Parses;
    }
    unsigned int m_parsedBytes = 0;

private:
    Mode m_mode;
};

// Calls sort() once per "frame", and gives the frame's slice of processing time where the
// processor works in slices, until done() holds; false after about ten seconds.
template <class Done>
bool runFramesUntil(ResourceProcessor& processor, Done done)
{
    for (int frame = 0; frame < 10000; ++frame) {
        if (done())
            return true;
        processor.sort();
        processor.processFor(1ms);
        std::this_thread::sleep_for(1ms);
    }
    return done();
}

std::vector<unsigned char> bytes(size_t n)
{
    return std::vector<unsigned char>(n, 0x5A);
}

class ResourceProcessorTest : public ::testing::Test {
protected:
    MemoryQueue queue;
    testing::CaptureLogger log;
    std::atomic<int> deleted{0};
    std::unique_ptr<TestProcessor> processor = std::make_unique<TestProcessor>(&queue, log);

    void TearDown() override
    {
        processor.reset();
        EXPECT_EQ(0u, queue.requests()) << "every raw resource goes back to the queue";
    }
};

TEST_F(ResourceProcessorTest, SortRequestsAtMostFourLowestPriorityFirst)
{
    // Downloads that stay pending keep their resources Requested.
    const unsigned int priorities[6] = {5, 0, 3, 1, 4, 2};
    std::vector<FakeResource*> resources;
    for (int i = 0; i < 6; ++i) {
        const std::string name = "r" + std::to_string(i);
        queue.addPending(name, bytes(10));
        auto* r = new FakeResource(name.c_str(), &deleted);
        for (unsigned int p = 0; p < priorities[i]; ++p)
            r->incPriority();
        resources.push_back(r);
        processor->add(r);
    }

    processor->sort();
    std::vector<std::string> requested = queue.requested();
    std::sort(requested.begin(), requested.end());
    // Priorities 0, 1, 2 and 3 belong to r1, r3, r5 and r2.
    EXPECT_EQ((std::vector<std::string>{"r1", "r2", "r3", "r5"}), requested);

    processor->sort();
    EXPECT_EQ(4, queue.requestCount()) << "four are still Requested: nothing more is issued";

    // One download finishes on the render thread, between frames: its slot goes at once to the next
    // lowest counter (r4, priority 4), without waiting for the next sort().
    queue.live("r1")->complete(Resource::Available);
    EXPECT_EQ(5, queue.requestCount());
    EXPECT_EQ("r4", queue.requested().back());
    processor->sort();
    EXPECT_EQ(5, queue.requestCount());
    EXPECT_TRUE(runFramesUntil(*processor, [&] { return resources[1]->state() == RenderResource::Ready; }))
        << "the arrival wakes the worker";

    for (FakeResource* r : resources)
        r->freeRes();
    EXPECT_TRUE(runFramesUntil(*processor, [&] { return deleted == 6; }));
}

TEST_F(ResourceProcessorTest, ExpiredWhileIdleIsNeverRequestedAndIsDeleted)
{
    queue.addFile("a", bytes(10));
    auto* r = new FakeResource("a", &deleted);
    processor->add(r);
    r->freeRes();
    processor->sort();
    EXPECT_EQ(0, queue.requestCount());
    EXPECT_TRUE(runFramesUntil(*processor, [&] { return deleted == 1; }));
    EXPECT_EQ(0, queue.requestCount());
}

TEST_F(ResourceProcessorTest, EmptyProcessorWakesForAnAddedResource)
{
    std::this_thread::sleep_for(5ms); // let the worker settle into its wait without a deadline
    queue.addFile("late", bytes(3));
    auto* r = new FakeResource("late", &deleted);
    processor->add(r);
    EXPECT_TRUE(runFramesUntil(*processor, [&] { return r->state() == RenderResource::Ready; }));
    EXPECT_FALSE(processor->hasPendingWork());
    r->freeRes();
}

TEST_F(ResourceProcessorTest, DestructionWaitsForARunningProcessThenDeletesEverything)
{
    // busy is processed at once; three pending downloads fill the other request slots, so one
    // more pending resource and a high-priority one stay Idle.
    queue.addFile("busy", bytes(8));
    auto* busy = new FakeResource("busy", &deleted, true);
    processor->add(busy);
    for (int i = 0; i < 4; ++i) {
        const std::string name = "pending" + std::to_string(i);
        queue.addPending(name, bytes(8));
        auto* r = new FakeResource(name.c_str(), &deleted);
        r->incPriority();
        processor->add(r);
    }
    auto* idle = new FakeResource("idle", &deleted);
    for (int i = 0; i < 10; ++i)
        idle->incPriority();
    processor->add(idle);
    processor->sort();
    EXPECT_EQ(4, queue.requestCount());
    for (int i = 0; i < 10000 && !busy->entered; ++i)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(busy->entered);

    // busy's process() returns only once the destructor has expired it.
    processor.reset();
    EXPECT_EQ(6, deleted.load());
}

TEST_F(ResourceProcessorTest, OwnerPollsWhileADownloadCompletesOnAnotherThread)
{
    // The owner spins on state() (no sort(), so no processor lock orders it with the worker) while a
    // download completes elsewhere and the worker parses and releases the raw resource: the owner's
    // look at the raw resource must be ordered with that release (ThreadSanitizer checks it).
    queue.addPending("scene.sff", bytes(64));
    auto* scene = new FakeScene("scene.sff", FakeScene::Parses);
    processor->add(scene);
    processor->sort();
    MemoryResource* raw = queue.live("scene.sff");
    ASSERT_NE(nullptr, raw);
    std::thread download([raw] {
        std::this_thread::sleep_for(5ms);
        raw->complete(Resource::Available);
    });
    RenderResource::RenderResourceState s = RenderResource::Requested;
    for (int i = 0; i < 20000000 && s < RenderResource::Ready; ++i)
        s = scene->state();
    download.join();
    EXPECT_EQ(RenderResource::Ready, s);
    EXPECT_EQ(0u, scene->resSize());
    scene->freeRes();
}

struct Outcome {
    const char* what;
    enum Kind { Texture, Scene, BadScene, ThrowingScene, AssImp, Annotations } kind;
    enum File { Present, Empty, Absent } file;
    RenderResource::RenderResourceState state;
    unsigned int resSize; // raw bytes still held once final
};

class ResourceOutcomeTest : public ResourceProcessorTest,
                            public ::testing::WithParamInterface<std::tuple<Outcome, ProcessingMode>> {};

TEST_P(ResourceOutcomeTest, EndsInTheRightStateHoldingTheRightBytes)
{
    const Outcome& c = std::get<0>(GetParam());
    processor = std::make_unique<TestProcessor>(&queue, log, std::get<1>(GetParam()));
    const unsigned int fileSize = 100;
    if (c.file == Outcome::Present)
        queue.addFile("f", bytes(fileSize));
    else if (c.file == Outcome::Empty)
        queue.addEmpty("f");

    RenderResource* r = nullptr;
    switch (c.kind) {
    case Outcome::Texture: r = new TextureResource("f"); break;
    case Outcome::Scene: r = new FakeScene("f", FakeScene::Parses); break;
    case Outcome::BadScene: r = new FakeScene("f", FakeScene::Fails); break;
    case Outcome::ThrowingScene: r = new FakeScene("f", FakeScene::Throws); break;
    case Outcome::AssImp: r = new AssImpResource("f"); break;
    case Outcome::Annotations: r = new AnnotationResource("f", nullptr); break;
    }
    processor->add(r);
    EXPECT_TRUE(runFramesUntil(*processor, [&] { return r->state() >= RenderResource::Ready; }));
    EXPECT_EQ(c.state, r->state());
    EXPECT_EQ(c.resSize, r->resSize());
    if (c.kind == Outcome::Texture && c.state == RenderResource::Ready) {
        unsigned int size = 0;
        EXPECT_NE(nullptr, static_cast<TextureResource*>(r)->getData(size));
        EXPECT_EQ(fileSize, size);
    }
    if (c.kind == Outcome::Scene && c.file == Outcome::Present) {
        EXPECT_EQ(fileSize, static_cast<FakeScene*>(r)->m_parsedBytes);
    }
    r->freeRes();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ResourceOutcomeTest,
    ::testing::Combine(::testing::Values(
                           // Texture bytes stay in the raw resource for the render thread to decode.
                           Outcome{"texture", Outcome::Texture, Outcome::Present, RenderResource::Ready, 100},
                           // A parsed scene gives its raw bytes back at once.
                           Outcome{"scene", Outcome::Scene, Outcome::Present, RenderResource::Ready, 0},
                           // A parse failure still gives the raw bytes back.
                           Outcome{"bad_scene", Outcome::BadScene, Outcome::Present, RenderResource::ProcessFailed, 0},
                           // A parser that throws (out of memory on a hostile file) must not end the worker.
                           Outcome{"throwing_scene", Outcome::ThrowingScene, Outcome::Present,
                                   RenderResource::ProcessFailed, 0},
                           // A format without a reader always fails.
                           Outcome{"assimp", Outcome::AssImp, Outcome::Present, RenderResource::ProcessFailed, 0},
                           // Annotation bytes stay held until the resource is deleted.
                           Outcome{"annotations", Outcome::Annotations, Outcome::Present, RenderResource::Ready, 100},
                           // An empty file is a load failure, a missing one is not found; neither is processed.
                           Outcome{"empty_file", Outcome::Texture, Outcome::Empty, RenderResource::LoadFailed, 0},
                           Outcome{"missing_file", Outcome::Scene, Outcome::Absent, RenderResource::NotFound, 0}),
                       ::testing::Values(ProcessingMode::WorkerThread, ProcessingMode::RenderThreadSlices)),
    [](const ::testing::TestParamInfo<std::tuple<Outcome, ProcessingMode>>& info) {
        const bool slices = std::get<1>(info.param) == ProcessingMode::RenderThreadSlices;
        return std::string(std::get<0>(info.param).what) + (slices ? "_in_slices" : "_on_worker");
    });

// Without a worker thread: nothing is processed outside the render thread's slices, a slice keeps
// to its budget (one resource at least, so loading always advances), and expired resources go.
class SlicedProcessorTest : public ResourceProcessorTest {
protected:
    void SetUp() override
    {
        processor = std::make_unique<TestProcessor>(&queue, log, ProcessingMode::RenderThreadSlices);
    }
};

// Ready once processed, after sleeping as a heavy parse would.
class SlowResource : public RenderResource {
public:
    SlowResource(const char* name, std::chrono::milliseconds cost) : RenderResource(name), m_cost(cost) {}
    void process() override
    {
        std::this_thread::sleep_for(m_cost);
        setState(Ready);
    }

private:
    std::chrono::milliseconds m_cost;
};

TEST_F(SlicedProcessorTest, ProcessesOnlyInTheSlicesItIsGiven)
{
    std::vector<RenderResource*> resources;
    for (int i = 0; i < 3; ++i) {
        const std::string name = "slow" + std::to_string(i);
        queue.addFile(name, bytes(4));
        resources.push_back(new SlowResource(name.c_str(), 20ms));
        processor->add(resources.back());
    }
    processor->sort(); // local files arrive as they are requested
    std::this_thread::sleep_for(30ms);
    for (RenderResource* r : resources)
        EXPECT_EQ(RenderResource::Loaded, r->state()) << "no thread processes behind the render thread's back";
    EXPECT_TRUE(processor->hasWorkForRenderThread());
    EXPECT_TRUE(processor->hasPendingWork());

    // A budget shorter than one resource's work still processes one, and says more waits.
    EXPECT_TRUE(processor->processFor(1ms));
    const auto ready = [&] {
        return std::count_if(resources.begin(), resources.end(),
                             [](RenderResource* r) { return r->state() == RenderResource::Ready; });
    };
    EXPECT_EQ(1, ready());
    EXPECT_FALSE(processor->processFor(1s)) << "a long enough slice finishes the rest";
    EXPECT_EQ(3, ready());
    EXPECT_FALSE(processor->hasWorkForRenderThread());
    EXPECT_FALSE(processor->hasPendingWork());

    for (RenderResource* r : resources)
        r->freeRes();
    EXPECT_TRUE(processor->hasWorkForRenderThread()) << "expired resources wait for a slice to be deleted";
    processor->processFor(0ms);
    EXPECT_FALSE(processor->hasWorkForRenderThread());
}

TEST_F(SlicedProcessorTest, DestructionDeletesWhatNoSliceProcessed)
{
    queue.addFile("loaded", bytes(4));
    queue.addPending("pending", bytes(4));
    processor->add(new FakeResource("loaded", &deleted));
    processor->add(new FakeResource("pending", &deleted));
    processor->add(new FakeResource("idle", &deleted));
    processor->sort();
    processor.reset();
    EXPECT_EQ(3, deleted.load());
}

TEST_F(ResourceProcessorTest, ManyOwnersAcrossFramesAllFinishAndAreDeleted)
{
    // Owners add, poll, query sizes and let go while the worker parses and deletes: the pattern of
    // a streaming scenario, compressed into a few hundred frames (for ThreadSanitizer).
    const int count = 60;
    std::vector<RenderResource*> live;
    int added = 0;
    for (int frame = 0; frame < 20000 && (added < count || !live.empty()); ++frame) {
        if (added < count && frame % 2 == 0) {
            const std::string name = "s" + std::to_string(added);
            if (added % 3 == 0)
                queue.addPending(name, bytes(50));
            else
                queue.addFile(name, bytes(50));
            auto* r = added % 2 ? static_cast<RenderResource*>(new FakeScene(name.c_str(), FakeScene::Parses))
                                : new TextureResource(name.c_str());
            processor->add(r);
            live.push_back(r);
            ++added;
        }
        processor->sort();
        for (auto it = live.begin(); it != live.end();) {
            RenderResource* r = *it;
            (void)r->resSize();
            const RenderResource::RenderResourceState s = r->state();
            if (s == RenderResource::Requested) {
                if (auto* raw = queue.live(r->name()); raw && frame % 7 == 0)
                    raw->complete(Resource::Available);
            }
            if (s >= RenderResource::Ready) {
                EXPECT_EQ(RenderResource::Ready, s) << r->name();
                r->freeRes();
                it = live.erase(it);
            } else {
                r->incPriority();
                ++it;
            }
        }
        std::this_thread::sleep_for(100us);
    }
    EXPECT_EQ(count, added);
    EXPECT_TRUE(live.empty()) << live.size() << " resources never finished";
}

} // namespace
} // namespace tamov
