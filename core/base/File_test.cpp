#include "core/base/File.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tamov {
namespace {

// A private folder holding one regular file, one sub folder and a link to the file.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "tamo_file_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        file = dir + "/a.txt";
        sub = dir + "/sub";
        link = dir + "/link";
        FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("x", f);
        std::fclose(f);
        ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
        hasLink = symlink(file.c_str(), link.c_str()) == 0;
    }
    void TearDown() override
    {
        unlink(link.c_str());
        unlink(file.c_str());
        rmdir(sub.c_str());
        rmdir(dir.c_str());
    }
    std::string dir, file, sub, link;
    bool hasLink = false;
};

TEST_F(FileTest, TellsFilesFromDirectories)
{
    struct Case {
        const char* path;
        bool isFile;
        bool isDir;
    };
    const std::string missing = dir + "/none";
    const std::string inFile = file + "/x";
    const std::string subSlash = sub + "/";
    const Case cases[] = {
        {file.c_str(), true, false},     // a regular file
        {sub.c_str(), false, true},      // a directory
        {subSlash.c_str(), false, true}, // a directory named with its trailing separator
        {missing.c_str(), false, false}, // nothing there
        {inFile.c_str(), false, false},  // a file used as a directory
        {"", false, false},              // empty path
        {nullptr, false, false},         // no path at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path ? c.path : "(null)");
        EXPECT_EQ(File::IsFile(c.path), c.isFile);
        EXPECT_EQ(File::IsDir(c.path), c.isDir);
    }
}

TEST_F(FileTest, LinkCountsAsWhatItNames)
{
    if (!hasLink)
        GTEST_SKIP() << "no symbolic links here";
    EXPECT_TRUE(File::IsFile(link.c_str()));
    EXPECT_FALSE(File::IsDir(link.c_str()));
}

} // namespace
} // namespace tamov
