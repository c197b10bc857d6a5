#include "core/resource/ScenarioName.h"

#include "core/testing/CaptureLogger.h"

#include <gtest/gtest.h>

#include <string>

namespace tamov {
namespace {

struct NameCase {
    const char* name;
    bool stays;
};

const NameCase kNames[] = {
    // What scenarios name: files and sub folders below the scenario's folder.
    {"scenario.json", true},
    {"data/rev1/tiles/a_0_0.sff", true},
    {"textures/roof..old.jpg", true},
    {"a/./b.jpg", true},
    {"my%20file.jpg", true},
    {"", true},
    // Out of the folder, by path or by encoding.
    {"..", false},
    {"../secret.txt", false},
    {"tiles/../../secret.txt", false},
    {"tiles/..", false},
    {"%2e%2e/secret.txt", false},
    {"%2E%2e/secret.txt", false},
    {".%2e/secret.txt", false},
    {"%2E./secret.txt", false},
    {"a%2e%2eb", false},
    {"..%2fsecret.txt", false},
    {"%2fetc/passwd", false},
    {"/etc/passwd", false},
    {"//evil.example/a.jpg", false},
    {"tiles\\..\\secret.txt", false},
    {"tiles%5csecret.txt", false},
    {"a.jpg%00.sff", false},
    // A "%" without two hexadecimal digits is a percent sign of the name, also next to encoded "..".
    {"a%zz.jpg", true},
    {"100%_d%s%n", true},
    {"%%2e%2e/secret.txt", false},
    {"%2e%2e%/secret.txt", false},
    // Another request than the file's.
    {"a.jpg?x=1", false},
    {"a.jpg#top", false},
    // Another place altogether.
    {"http://evil.example/a.jpg", false},
    {"HTTPS://evil.example/a.jpg", false},
    {"javascript:alert(1)", false},
    {"data:image/png;base64,AAAA", false},
    {"C:/Windows/win.ini", false},
    {"%68ttp://evil.example/", false},
    // A colon after the first "/" is part of a file name, not a scheme.
    {"tiles/a:b.jpg", true},
};

TEST(ScenarioNameTest, RefusesNamesThatLeaveTheFolder)
{
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(staysInScenarioFolder(c.name), c.stays);
    }
    EXPECT_TRUE(staysInScenarioFolder(nullptr));
}

TEST(ScenarioNameTest, ARefusalIsReportedWithTheNameCutShort)
{
    testing::CaptureLogger log;
    EXPECT_TRUE(acceptScenarioName("tiles/a.sff", log));
    EXPECT_EQ(log.text(), "");
    EXPECT_FALSE(acceptScenarioName("../secret.txt", log));
    EXPECT_EQ(log.text(), "Refused to request \"../secret.txt\": the name leaves the scenario's folder.\n");
    log.clear();
    const std::string longName = "../" + std::string(5000, 'a');
    EXPECT_FALSE(acceptScenarioName(longName.c_str(), log));
    EXPECT_LT(log.text().size(), 300u);
}

} // namespace
} // namespace tamov
