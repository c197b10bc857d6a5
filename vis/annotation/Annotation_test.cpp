#include "vis/annotation/Annotation.h"

#include "vis/annotation/AnnotationTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tamov {
namespace {

struct ReadCase {
    const char* what;
    const char* text;
    bool parses;
    std::vector<Annotation> expected; // after the one record the list held before
};

Annotation record(std::int16_t classId, std::int64_t featureId, glm::vec3 position, const char* content,
                  float proximity)
{
    Annotation a;
    a.feature = FeatureInfo(classId, featureId);
    a.position = position;
    a.content = content;
    a.proximity = proximity;
    return a;
}

void expectSame(const Annotation& expected, const Annotation& actual, std::size_t index)
{
    SCOPED_TRACE("record " + std::to_string(index));
    EXPECT_EQ(expected.feature, actual.feature);
    EXPECT_EQ(expected.position.x, actual.position.x);
    EXPECT_EQ(expected.position.y, actual.position.y);
    EXPECT_EQ(expected.position.z, actual.position.z);
    EXPECT_EQ(expected.content, actual.content);
    EXPECT_EQ(expected.proximity, actual.proximity);
}

class AnnotationReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(AnnotationReadTest, AppendsOneRecordPerArrayElement)
{
    const Annotation before = record(9, 9, {9, 9, 9}, "before", 9);
    std::vector<Annotation> list{before};
    const std::string text = GetParam().text;
    EXPECT_EQ(GetParam().parses, Annotation::ReadFile(text.data(), text.size(), list));
    ASSERT_EQ(1 + GetParam().expected.size(), list.size());
    expectSame(before, list[0], 0);
    for (std::size_t i = 0; i < GetParam().expected.size(); ++i)
        expectSame(GetParam().expected[i], list[i + 1], i + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, AnnotationReadTest,
    ::testing::Values(
        // Every member lands in its field.
        ReadCase{"full",
                 R"({"Annotations":[{"ClassID":3,"FeatureID":17,"Position":[1.5,-2,300],)"
                 R"("Content":"<b>HQ</b>","Proximity":50}]})",
                 true,
                 {record(3, 17, {1.5f, -2, 300}, "<b>HQ</b>", 50)}},
        // Records keep the file's order.
        ReadCase{"order",
                 R"({"Annotations":[{"FeatureID":2},{"FeatureID":1}]})",
                 true,
                 {record(0, 2, {0, 0, 0}, "", 0), record(0, 1, {0, 0, 0}, "", 0)}},
        // The class ID keeps 16 bits: 65535 is -1, 70000 is 70000 - 65536 = 4464.
        ReadCase{"class_16_bits",
                 R"({"Annotations":[{"ClassID":65535},{"ClassID":70000}]})",
                 true,
                 {record(-1, 0, {0, 0, 0}, "", 0), record(4464, 0, {0, 0, 0}, "", 0)}},
        // Feature IDs are 64-bit, -1 included: 2^32 must not wrap to 0.
        ReadCase{"feature_64_bits",
                 R"({"Annotations":[{"FeatureID":4294967296},{"FeatureID":-1}]})",
                 true,
                 {record(0, 4294967296LL, {0, 0, 0}, "", 0), record(0, -1, {0, 0, 0}, "", 0)}},
        // Missing members and a short position read as zero and empty.
        ReadCase{"missing_members", R"({"Annotations":[{"Position":[1,2]}]})", true, {record(0, 0, {1, 2, 0}, "", 0)}},
        // Members of the wrong type read as zero and empty too.
        ReadCase{"wrong_types",
                 R"({"Annotations":[{"ClassID":"3","Content":12,"Position":"here"}]})",
                 true,
                 {record(0, 0, {0, 0, 0}, "", 0)}},
        // Not JSON: nothing, and the list keeps what it had.
        ReadCase{"truncated", R"({"Annotations":[{"ClassID":1,)", false, {}},
        // An object where the array belongs holds no annotations, however many members it has.
        ReadCase{"object", R"({"Annotations":{"ClassID":1,"FeatureID":2}})", true, {}},
        // A document that is an array has no "Annotations".
        ReadCase{"top_array", R"([{"Annotations":[{"FeatureID":1}]}])", true, {}},
        // Nothing at all.
        ReadCase{"empty", "", false, {}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.what); });

TEST(AnnotationRead, TextIsReadOnlyUpToItsLength)
{
    // The queue's bytes carry no terminating zero: what follows them is not part of the file.
    const std::string text = R"({"Annotations":[{"FeatureID":1}]}{"garbage")";
    std::vector<Annotation> list;
    EXPECT_TRUE(Annotation::ReadFile(text.data(), text.find("]}") + 2, list));
    EXPECT_EQ(1u, list.size());
}

} // namespace
} // namespace tamov
