// The worked example and the reading rules of docs/formats/annotations.md, the example read from the
// document itself.

#include "core/testing/FormatDocExample.h"
#include "vis/annotation/Annotation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tamov {
namespace {

// Checks Annotation::ReadFile against the format document: its worked example must read as the two
// annotations described, and missing or wrongly typed members are converted to values rather than
// rejected. read returns the list ReadFile filled and passes its success flag out through ok, so
// each test checks both.
std::vector<Annotation> read(const std::string& text, bool& ok)
{
    std::vector<Annotation> annotations;
    ok = Annotation::ReadFile(text.data(), text.size(), annotations);
    return annotations;
}

// docs/formats/annotations.md, "Worked example".
TEST(AnnotationFormat, TheExampleReadsAsDescribed)
{
    // Starts false so that the assertion below proves ReadFile set it.
    bool ok = false;
    const std::vector<Annotation> annotations = read(testing::FormatDocExample("annotations.md", "annotations"), ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(annotations.size(), 2u);
    EXPECT_EQ(annotations[0].feature, FeatureInfo(5, 300));
    EXPECT_EQ(annotations[0].position, glm::vec3(33.0f, 33.0f, 12.0f));
    EXPECT_EQ(annotations[0].content, "<b>Town hall</b><br>Built in 1890");
    EXPECT_EQ(annotations[0].proximity, 500.0f);
    EXPECT_EQ(annotations[1].feature, FeatureInfo(5, 301));
    EXPECT_EQ(annotations[1].content, "Boat landing");
    EXPECT_EQ(annotations[1].proximity, 0.0f);
}

// docs/formats/annotations.md, "Structure": members are converted, every element is an annotation.
TEST(AnnotationFormat, MembersAreConvertedNotChecked)
{
    const struct {
        const char* what;
        const char* text;
        FeatureInfo feature;
        const char* content;
    } cases[] = {
        {"missing members read as 0 and empty", R"({"Annotations":[{}]})", FeatureInfo(0, 0), ""},
        {"an element that is no object", R"({"Annotations":[7]})", FeatureInfo(0, 0), ""},
        {"class 65535 is none", R"({"Annotations":[{"ClassID":65535,"FeatureID":-1}]})", FeatureInfo(), ""},
        {"true reads as 1, a number as no text", R"({"Annotations":[{"ClassID":true,"FeatureID":2.9,"Content":3}]})",
         FeatureInfo(1, 2), ""},
    };
    // Each text holds one element; the case's what names a failure.
    for (const auto& c : cases) {
        bool ok = false;
        const std::vector<Annotation> annotations = read(c.text, ok);
        ASSERT_TRUE(ok) << c.what;
        ASSERT_EQ(annotations.size(), 1u) << c.what;
        EXPECT_EQ(annotations[0].feature, c.feature) << c.what;
        EXPECT_EQ(annotations[0].content, c.content) << c.what;
    }
    // Starts true so that the check after "not json" proves ReadFile cleared it.
    bool ok = true;
    // The flag from this call is not checked; a non-array member only gives an empty list.
    EXPECT_TRUE(read(R"({"Annotations":{"a":{}}})", ok).empty()) << "an object is no array";
    EXPECT_TRUE(read("not json", ok).empty());
    EXPECT_FALSE(ok);
}

} // namespace
} // namespace tamov
