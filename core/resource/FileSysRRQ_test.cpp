#include "core/resource/FileSysRRQ.h"

#include "core/testing/CaptureLogger.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tamov {

namespace {

// A private scenario folder, used as the queue's base directory (with its trailing separator).
class FileSysRRQTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "tamo_rrq_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern + "/";
        queue.setBaseDirectory(dir.c_str());
    }
    void TearDown() override
    {
        EXPECT_EQ(queue.requests(), 0u) << "a test leaked a resource";
        for (const std::string& f : created)
            unlink((dir + f).c_str());
        for (const std::string& d : createdDirs)
            rmdir((dir + d).c_str());
        rmdir(dir.c_str());
    }
    void writeFile(const std::string& name, const std::string& bytes)
    {
        FILE* f = std::fopen((dir + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
        created.push_back(name);
    }
    void makeDir(const std::string& name)
    {
        ASSERT_EQ(mkdir((dir + name).c_str(), 0700), 0);
        createdDirs.insert(createdDirs.begin(), name);
    }

    std::string dir;
    testing::CaptureLogger log;
    FileSysRRQ queue{log};
    std::vector<std::string> created;
    std::vector<std::string> createdDirs;
};

TEST_F(FileSysRRQTest, ExistingFileIsMappedWithItsExactBytes)
{
    // Zero bytes inside and at the end: the view must not stop at the first one.
    const std::string bytes("SFF0\0\x01\x02\xff tail\0", 14);
    makeDir("data");
    makeDir("data/r7");
    writeFile("data/r7/a.sff", bytes);
    queue.setSubDir("data/r7/");

    Resource* res = queue.request("a.sff");
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(res->getState(), Resource::Available);
    EXPECT_EQ(res->memSize(), bytes.size());
    unsigned int size = 0;
    const void* data = res->getData(size);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(size, bytes.size());
    EXPECT_EQ(std::memcmp(data, bytes.data(), size), 0);
    queue.freeRes(res);
    EXPECT_EQ(res, nullptr);
}

struct FailureCase {
    const char* name;
    Resource::ResourceState expected;
};

const FailureCase kFailureCases[] = {
    {"empty.bin", Resource::Invalid}, // reached, but no bytes to map
    {"none.bin", Resource::Missing},  // no such file
    {"folder", Resource::Missing},    // a directory opens on POSIX but is not a file
    {"folder/", Resource::Missing},   // likewise, named with its separator
    {"", Resource::Missing},          // the base directory itself
    {nullptr, Resource::Missing},     // no name at all
};

TEST_F(FileSysRRQTest, FailuresGiveFinalStatesWithoutData)
{
    writeFile("empty.bin", "");
    makeDir("folder");
    for (const FailureCase& c : kFailureCases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        Resource* res = queue.request(c.name);
        ASSERT_NE(res, nullptr);
        EXPECT_EQ(res->getState(), c.expected);
        // Consumers that skip the state check must find nothing to read, not a stale size.
        unsigned int size = 99;
        EXPECT_EQ(res->getData(size), nullptr);
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(res->memSize(), 0u);
        // Failed resources are outstanding like any other until returned.
        EXPECT_EQ(queue.requests(), 1u);
        queue.freeRes(res);
        EXPECT_EQ(queue.requests(), 0u);
    }
}

TEST_F(FileSysRRQTest, PathTooLongForBufferIsMissing)
{
    // base + name of exactly 1024 characters leaves no room for the terminating zero, so the path
    // resolves to the empty string, which must not be opened as anything.
    const std::string name(FileSysRRQ::PathBufferSize - dir.size(), 'n');
    Resource* res = queue.request(name.c_str());
    EXPECT_EQ(res->getState(), Resource::Missing);
    queue.freeRes(res);
}

TEST_F(FileSysRRQTest, NamesLeavingTheFolderAreRefusedWithAMessage)
{
    // A real file beside the scenario's folder: reachable by every name below, were it not refused.
    const std::string folder = dir.substr(0, dir.size() - 1);
    const std::string outside = folder + ".outside";
    FILE* f = std::fopen(outside.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("secret", f);
    std::fclose(f);
    const std::string leaf = folder.substr(folder.rfind('/') + 1) + ".outside";
    for (const std::string& name : {"../" + leaf, "%2e%2e/" + leaf, outside}) {
        SCOPED_TRACE(name);
        log.clear();
        Resource* res = queue.request(name.c_str());
        EXPECT_EQ(res->getState(), Resource::Missing);
        EXPECT_NE(log.text().find("Refused to request"), std::string::npos);
        queue.freeRes(res);
    }
    unlink(outside.c_str());
}

TEST_F(FileSysRRQTest, PipeDoesNotBlockTheCaller)
{
    // A FIFO has no writer: opening it for reading in blocking mode would hang the main thread.
    const std::string pipe = dir + "pipe";
    const bool made = mkfifo(pipe.c_str(), 0600) == 0;
    if (made)
        created.push_back("pipe");
    struct stat st;
    // Some runtimes answer mkfifo with a plain file.
    if (!made || stat(pipe.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode))
        GTEST_SKIP() << "no FIFOs here";
    Resource* res = queue.request("pipe");
    EXPECT_EQ(res->getState(), Resource::Missing);
    queue.freeRes(res);
}

TEST_F(FileSysRRQTest, FileOf4GiBOrMoreIsNotTruncatedIntoAView)
{
    // The size is 32-bit: 4 GiB + 10 bytes would otherwise become a 10-byte view of a different
    // file, and exactly 4 GiB an empty one. Sparse files take no disk space.
    const long long sizes[] = {4294967296LL + 10, 4294967296LL};
    for (long long fileSize : sizes) {
        SCOPED_TRACE(fileSize);
        const std::string name = "huge" + std::to_string(fileSize);
        const int fd = ::open((dir + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        created.push_back(name);
        bool sized = ::ftruncate(fd, static_cast<off_t>(fileSize)) == 0;
        ::close(fd);
        // Some runtimes cut the length to 32 bits and still report success.
        struct stat st;
        sized = sized && stat((dir + name).c_str(), &st) == 0 && st.st_size == fileSize;
        if (!sized)
            GTEST_SKIP() << "cannot make a sparse file of " << fileSize << " bytes here";
        Resource* res = queue.request(name.c_str());
        EXPECT_EQ(res->getState(), Resource::Invalid);
        EXPECT_EQ(res->memSize(), 0u);
        queue.freeRes(res);
    }
}

TEST_F(FileSysRRQTest, WorkerReturnsWhileMainThreadRequests)
{
    // The resource processor's pattern: the main thread requests and hands each resource to the
    // worker, which reads it and returns it (so the file is unmapped and closed on the worker).
    writeFile("tile.sff", "0123456789");
    constexpr int Iterations = 3000;
    std::mutex lock;
    std::condition_variable changed;
    // Bounded, so that a slow worker cannot make the main thread run out of file descriptors.
    constexpr std::size_t MaxHandedOver = 8;
    std::deque<Resource*> handedOver;
    bool done = false;
    int badReads = 0;

    std::thread worker([&] {
        for (;;) {
            Resource* res = nullptr;
            {
                std::unique_lock<std::mutex> guard(lock);
                changed.wait(guard, [&] { return done || !handedOver.empty(); });
                if (handedOver.empty())
                    return;
                res = handedOver.front();
                handedOver.pop_front();
            }
            changed.notify_all();
            unsigned int size = 0;
            const void* data = res->getData(size);
            if (!data || size != 10 || std::memcmp(data, "0123456789", 10) != 0)
                ++badReads;
            queue.freeRes(res);
        }
    });
    for (int i = 0; i < Iterations; ++i) {
        Resource* res = queue.request("tile.sff");
        (void)queue.requests();
        {
            std::unique_lock<std::mutex> guard(lock);
            changed.wait(guard, [&] { return handedOver.size() < MaxHandedOver; });
            handedOver.push_back(res);
        }
        changed.notify_all();
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        done = true;
    }
    changed.notify_all();
    worker.join();
    EXPECT_EQ(badReads, 0);
    EXPECT_EQ(queue.requests(), 0u);
}

} // namespace
} // namespace tamov
