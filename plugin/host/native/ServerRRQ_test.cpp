#include "plugin/ServerRRQ.h"

#include "plugin/ServerRes.h"

#include "core/testing/CaptureLogger.h"
#include "plugin/host/native/NativeBrowserHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tamov {
namespace {

using host::NativeBrowserHost;

const std::string Server = "http://test.local/";
const std::string BaseUrl = Server + "scn/";

std::string bytesOf(Resource* res)
{
    unsigned int size = 0;
    const void* data = res->getData(size);
    return data ? std::string(static_cast<const char*>(data), size) : std::string();
}

// A remote scenario folder served by the native host under http://test.local/scn/.
class ServerRRQTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = std::filesystem::path(::testing::TempDir()) /
               ("tamo_server_rrq_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "scn/data/r7");
        write("scn/scenario.json", "{\"revision\": \"r7\"}");
        // Binary content with zero bytes and high bytes: the body must arrive byte for byte.
        write("scn/data/r7/hf.grd", std::string("GRD\0\x01\xFF\x80tail", 11));
        write("scn/empty.bin", "");
        host->serveFolder(Server, root.string());
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    void write(const std::string& name, const std::string& bytes)
    {
        std::FILE* f = std::fopen((root / name).string().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
    }

    std::filesystem::path root;
    std::shared_ptr<NativeBrowserHost> host = std::make_shared<NativeBrowserHost>();
    testing::CaptureLogger log;
};

TEST_F(ServerRRQTest, LoadsTheDescriptionThenDataUnderTheRevision)
{
    ServerRRQ queue(BaseUrl.c_str(), host, log);

    Resource* description = queue.request("scenario.json");
    // The download is running when request returns, and not complete before the main thread pumps.
    EXPECT_EQ(host->requestedUrls(), std::vector<std::string>{BaseUrl + "scenario.json"});
    EXPECT_EQ(description->getState(), Resource::Loading);
    host->pump();
    ASSERT_EQ(description->getState(), Resource::Available);
    EXPECT_EQ(bytesOf(description), "{\"revision\": \"r7\"}");
    EXPECT_EQ(description->memSize(), 18u);

    // As the scenario manager does once the description names its revision.
    queue.setSubDir("data/r7/");
    Resource* heightField = queue.request("hf.grd");
    EXPECT_EQ(host->requestedUrls().back(), BaseUrl + "data/r7/hf.grd");
    host->pump();
    ASSERT_EQ(heightField->getState(), Resource::Available);
    EXPECT_EQ(bytesOf(heightField), std::string("GRD\0\x01\xFF\x80tail", 11));

    queue.freeRes(description);
    queue.freeRes(heightField);
    EXPECT_EQ(description, nullptr);
    EXPECT_EQ(queue.requests(), 0u);
}

TEST_F(ServerRRQTest, FailedDownloadsLeaveAnInvalidResourceWithoutData)
{
    struct Row {
        const char* name;
        const char* guards;
    };
    host->failDownloadsOf(BaseUrl + "scenario.json");
    const Row rows[] = {
        {"missing.json", "the server has no such file (an HTTP error)"},
        {"scenario.json", "the download fails on the way (injected network failure)"},
        {"empty.bin", "an empty body is no usable data, as an empty local file is"},
        {"data", "a folder is no file"},
    };
    ServerRRQ queue(BaseUrl.c_str(), host, log);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.guards);
        Resource* res = queue.request(row.name);
        host->pumpUntilIdle();
        EXPECT_EQ(res->getState(), Resource::Invalid);
        unsigned int size = 12345;
        EXPECT_EQ(res->getData(size), nullptr);
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(res->memSize(), 0u);
        queue.freeRes(res);
    }
    // A base URL the host does not serve fails the same way (no network in tests).
    ServerRRQ elsewhere("http://elsewhere.example/scn/", host, log);
    Resource* res = elsewhere.request("scenario.json");
    host->pumpUntilIdle();
    EXPECT_EQ(res->getState(), Resource::Invalid);
    elsewhere.freeRes(res);
}

TEST_F(ServerRRQTest, ResourceReleasedInFlightIgnoresItsLateDownload)
{
    // Under AddressSanitizer a completion reaching the destroyed resource is a use after free.
    ServerRRQ queue(BaseUrl.c_str(), host, log);
    host->setDownloadDelay(1);
    Resource* gone = queue.request("scenario.json");
    Resource* kept = queue.request("scenario.json");
    queue.freeRes(gone);
    EXPECT_EQ(gone, nullptr);
    EXPECT_EQ(queue.requests(), 1u);
    EXPECT_EQ(host->pendingDownloads(), 2u) << "the download itself is not cancelled";

    host->pumpUntilIdle();
    EXPECT_EQ(host->pendingDownloads(), 0u);
    EXPECT_EQ(kept->getState(), Resource::Available);
    queue.freeRes(kept);
}

TEST_F(ServerRRQTest, LateDownloadOutlivesItsQueueHarmlessly)
{
    // A scenario reload deletes the queue after its resources; downloads may still be running.
    {
        ServerRRQ queue(BaseUrl.c_str(), host, log);
        Resource* res = queue.request("scenario.json");
        queue.freeRes(res);
    }
    EXPECT_EQ(host->pumpUntilIdle(), 1u);
}

TEST_F(ServerRRQTest, UrlsThatDoNotFitFailWithoutADownload)
{
    struct Row {
        std::size_t urlLength; // base URL + name, without the terminating zero
        bool fits;
        const char* guards;
    };
    const Row rows[] = {
        {ServerRRQ::UrlBufferSize - 1, true, "the longest URL: 2047 characters and the zero"},
        {ServerRRQ::UrlBufferSize, false, "one more: the zero would not fit"},
        {5000, false, "far too long: no write past the buffer (AddressSanitizer watches)"},
    };
    ServerRRQ queue(BaseUrl.c_str(), host, log);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.guards);
        host->clearRecords();
        const std::string name(row.urlLength - BaseUrl.size(), 'a');
        Resource* res = queue.request(name.c_str());
        EXPECT_EQ(queue.requests(), 1u);
        if (row.fits) {
            // Served as a missing file, but requested with the whole URL.
            EXPECT_EQ(host->requestedUrls(), std::vector<std::string>{BaseUrl + name});
            EXPECT_EQ(res->getState(), Resource::Loading);
        } else {
            // Never an empty (or cut) URL to the browser: that would fetch the page itself.
            EXPECT_TRUE(host->requestedUrls().empty());
            EXPECT_EQ(res->getState(), Resource::Invalid);
        }
        host->pumpUntilIdle();
        EXPECT_EQ(res->getState(), Resource::Invalid);
        queue.freeRes(res);
    }
}

TEST_F(ServerRRQTest, NamesLeavingTheFolderAreRefusedWithoutADownload)
{
    ServerRRQ queue(BaseUrl.c_str(), host, log);
    for (const char* name : {"../secret.txt", "%2E%2e/secret.txt", "http://evil.example/a.jpg", "a.jpg?x=1"}) {
        SCOPED_TRACE(name);
        log.clear();
        host->clearRecords();
        Resource* res = queue.request(name);
        EXPECT_TRUE(host->requestedUrls().empty());
        EXPECT_EQ(res->getState(), Resource::Invalid);
        EXPECT_NE(log.text().find("Refused to request"), std::string::npos);
        queue.freeRes(res);
    }
}

TEST_F(ServerRRQTest, CountsResourcesFromRequestToRelease)
{
    ServerRRQ queue(BaseUrl.c_str(), host, log);
    EXPECT_EQ(queue.requests(), 0u);
    Resource* a = queue.request("scenario.json");
    Resource* b = queue.request("missing.json");
    EXPECT_EQ(queue.requests(), 2u) << "counted while loading";
    host->pumpUntilIdle();
    EXPECT_EQ(queue.requests(), 2u) << "still counted once complete, failed ones too";
    queue.freeRes(a);
    EXPECT_EQ(queue.requests(), 1u);
    Resource* none = nullptr;
    queue.freeRes(none);
    EXPECT_EQ(queue.requests(), 1u) << "releasing null changes nothing";
    queue.freeRes(b);
    EXPECT_EQ(queue.requests(), 0u);
}

TEST_F(ServerRRQTest, WorkerReleasesWhileDownloadsCompleteOnTheMainThread)
{
    // The resource processor's worker reads and frees resources while the main thread completes
    // their downloads. Run under ThreadSanitizer: the guard and the resource mutex serialise them.
    constexpr int Count = 1000;
    ServerRRQ queue(BaseUrl.c_str(), host, log);
    std::vector<Resource*> resources;
    for (int i = 0; i < Count; ++i)
        resources.push_back(queue.request(i % 3 == 0 ? "missing.json" : "scenario.json"));

    std::atomic<bool> start{false};
    std::atomic<int> availableSeen{0};
    std::thread worker([&] {
        while (!start.load())
            std::this_thread::yield();
        for (int i = Count - 1; i >= 0; --i) {
            Resource* res = resources[i];
            {
                // As the processor reads: state and data together, under the resource's lock.
                std::lock_guard<Resource::Mutex> lock(*res->getMutex());
                unsigned int size = 0;
                const void* data = res->getData(size);
                if (res->getState() == Resource::Available) {
                    EXPECT_NE(data, nullptr);
                    EXPECT_EQ(size, 18u);
                    ++availableSeen;
                }
            }
            queue.freeRes(res);
            if (i % 8 == 0)
                std::this_thread::yield();
        }
    });
    start = true;
    while (queue.requests() != 0 || host->pendingDownloads() != 0)
        host->pump();
    worker.join();
    EXPECT_EQ(queue.requests(), 0u);
    // How many completed before their release depends on the scheduling; each was whole.
    RecordProperty("availableSeenByWorker", availableSeen.load());
}

} // namespace
} // namespace tamov
