#include "vis/scene/Scene.h"
#include "core/testing/CaptureLogger.h"

#include "core/base/Logger.h"
#include "vis/render/RenderList.h"
#include "vis/resource/ResourceProcessor.h"
#include "vis/resource/SceneResource.h"
#include "vis/scene/SceneCache.h"
#include "vis/sff/SffWriter.h"
#include "vis/testing/GlTestContext.h"
#include "vis/testing/MemoryQueue.h"
#include "vis/texture/TextureCache.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <chrono>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace tamov {

inline void PrintTo(const FeatureInfo& f, std::ostream* out)
{
    *out << "(" << f.classID << ", " << f.featureID << ")";
}

namespace {

using tamov::testing::CaptureLogger;

const float kTriangle[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
const std::uint32_t kTriangleIndices[3] = {0, 1, 2};

// One red material and one triangle with its corner at the origin: the minimal scene.
SffWriter& triangle(SffWriter& w)
{
    w.beginMaterial().materialColor(1, 0, 0, 1).endGroup();
    return w.beginMesh().positions(kTriangle, 3).indices(kTriangleIndices, 3).endGroup();
}

SffWriter& instance(SffWriter& w, const std::string& name, const glm::mat4& transform)
{
    return w.beginInstance().instanceName(name).matrix(glm::value_ptr(transform)).endGroup();
}

SffWriter& instance(SffWriter& w, const std::string& name, const glm::mat4& transform, FeatureInfo feature)
{
    w.beginFeature(static_cast<std::uint16_t>(feature.classID));
    w.beginFeature(static_cast<std::uint64_t>(feature.featureID));
    return instance(w, name, transform).endGroup().endGroup();
}

glm::vec3 origin(const RenderItem& item)
{
    return glm::vec3(item.model * glm::vec4(0, 0, 0, 1));
}

// A scene cache over files in memory, driven as the scenario manager drives it.
class SceneTest : public testing::GlTest {
protected:
    void TearDown() override
    {
        scenes.reset(); // with the context current: the meshes delete their buffers
        textures.reset();
        processor.reset();
        EXPECT_EQ(0u, queue.requests()) << "every raw resource went back to the queue";
        GlTest::TearDown();
    }

    void add(const std::string& name, const SffWriter& w) { queue.addFile(name, w.file()); }

    // A frame step with the processor's requests; then waits until the worker has processed all it
    // can, so that tests need not guess at timing.
    void frame()
    {
        scenes->incFrame();
        textures->incFrame();
        processor->sort();
        for (int i = 0; i < 10000 && processor->hasPendingWork(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            processor->sort();
        }
    }

    RenderList append(const char* name, const glm::mat4& model = glm::mat4(1.0f))
    {
        RenderList list;
        scenes->request(name)->appendTo(&list, model);
        return list;
    }

    // Frames until the scene and everything it instances appends without flagging the list.
    RenderList appendWhenComplete(const char* name, const glm::mat4& model = glm::mat4(1.0f))
    {
        RenderList list;
        for (int i = 0; i < 200; ++i) {
            frame();
            list = append(name, model);
            if (!list.isIncomplete())
                return list;
        }
        ADD_FAILURE() << name << " never became complete";
        return list;
    }

    testing::MemoryQueue queue;
    CaptureLogger log;
    std::unique_ptr<ResourceProcessor> processor = std::make_unique<ResourceProcessor>(&queue, log);
    std::unique_ptr<TextureCache> textures = std::make_unique<TextureCache>(processor.get(), log);
    std::unique_ptr<SceneCache> scenes = std::make_unique<SceneCache>(textures.get(), processor.get(), log);
};

TEST_F(SceneTest, UploadsInOneFrameAndDrawsFromALaterOne)
{
    SffWriter w;
    add("tile.sff", triangle(w));

    frame();
    RenderList list = append("tile.sff");
    EXPECT_EQ(0u, list.count());
    EXPECT_TRUE(list.isIncomplete()) << "still loading";

    frame(); // the file is parsed now
    list = append("tile.sff");
    EXPECT_EQ(0u, list.count()) << "the upload frame draws nothing";
    EXPECT_TRUE(list.isIncomplete());
    // The minimal mesh: 3 vertices of 3 floats and 1 triangle of 8-bit indices, 36 + 3 bytes.
    EXPECT_EQ(39u, scenes->request("tile.sff")->size());

    list = append("tile.sff");
    EXPECT_TRUE(list.isIncomplete()) << "the take-over waits for the next frame step";

    frame();
    list = append("tile.sff");
    EXPECT_FALSE(list.isIncomplete());
    ASSERT_EQ(1u, list.count());
    const RenderItem& item = list.get(0);
    ASSERT_NE(nullptr, item.mesh);
    EXPECT_TRUE(item.mesh->gpuResident());
    EXPECT_EQ(glm::vec4(1, 0, 0, 1), item.color);
    EXPECT_EQ(nullptr, item.texture) << "a material without a name has no texture";
    EXPECT_EQ(FeatureInfo(), item.feature);
    EXPECT_EQ(39u, scenes->memSize()) << "the size is counted once";
    EXPECT_EQ("", log.text());
}

TEST_F(SceneTest, OnlyOneSceneUnpacksPerFrameStep)
{
    SffWriter w;
    add("a.sff", triangle(w));
    add("b.sff", w);
    frame();
    append("a.sff");
    append("b.sff");
    frame();
    append("a.sff"); // takes this step's token: uploads
    EXPECT_TRUE(append("b.sff").isIncomplete());
    frame();
    EXPECT_EQ(1u, append("a.sff").count()) << "takes over";
    EXPECT_TRUE(append("b.sff").isIncomplete()) << "still waiting for a token of its own";
}

struct FailureCase {
    const char* what;
    enum { Missing, Empty, Damaged } kind;
};

class SceneFailureTest : public SceneTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SceneFailureTest, IsReportedOnceAndThenAppendsNothingWithoutWaiting)
{
    if (GetParam().kind == FailureCase::Empty)
        queue.addEmpty("gone.sff");
    else if (GetParam().kind == FailureCase::Damaged)
        queue.addFile("gone.sff", {'N', 'O', 'P', 'E'});
    for (int i = 0; i < 2; ++i) {
        frame();
        append("gone.sff");
    }
    for (int i = 0; i < 3; ++i) {
        frame();
        const RenderList list = append("gone.sff");
        EXPECT_EQ(0u, list.count());
        EXPECT_FALSE(list.isIncomplete()) << "a failed scene is not waited for";
    }
    EXPECT_EQ("Scene unpacking failed: gone.sff\n", log.text());
    EXPECT_EQ(1, queue.requestCount()) << "a failed file is not requested again";
}

INSTANTIATE_TEST_SUITE_P(Files, SceneFailureTest,
                         ::testing::Values(
                             // No such file.
                             FailureCase{"missing", FailureCase::Missing},
                             // A file that ends without data.
                             FailureCase{"empty", FailureCase::Empty},
                             // Bytes that are no scene file.
                             FailureCase{"damaged", FailureCase::Damaged}),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             return std::string(info.param.what);
                         });

TEST_F(SceneTest, ANameThatIsNoSceneFileIsReportedOnceAndDrawsNothing)
{
    // Also names shorter than the suffix, which must not be read before their start.
    for (const char* name : {"model.obj", "model.SFF", "sff", ""}) {
        for (int i = 0; i < 3; ++i) {
            frame();
            const RenderList list = append(name);
            EXPECT_EQ(0u, list.count());
            EXPECT_FALSE(list.isIncomplete());
        }
    }
    EXPECT_EQ("Unknown scene resource type.Unknown scene resource type.Unknown scene resource type."
              "Unknown scene resource type.",
              log.text());
    EXPECT_EQ(0, queue.requestCount());
}

TEST_F(SceneTest, AnInstanceIsPlacedByBothTransformsAndTaggedWithItsFeature)
{
    SffWriter tree;
    add("tree.sff", triangle(tree));
    SffWriter tile;
    triangle(tile);
    instance(tile, "tree.sff", glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0)), FeatureInfo(7, 42));
    add("tile.sff", tile);

    const RenderList list = appendWhenComplete("tile.sff", glm::scale(glm::mat4(1.0f), glm::vec3(2.0f)));
    ASSERT_EQ(2u, list.count());
    EXPECT_EQ(FeatureInfo(), list.get(0).feature) << "the tile's own triangle";
    EXPECT_EQ(glm::vec3(0, 0, 0), origin(list.get(0)));
    // Scaled by 2 after the translation by 10: the tree's origin lands at x = 20.
    EXPECT_EQ(glm::vec3(20, 0, 0), origin(list.get(1)));
    EXPECT_EQ(FeatureInfo(7, 42), list.get(1).feature);
}

TEST_F(SceneTest, TwoInstancesOfOneFileShareOneScene)
{
    SffWriter tree;
    add("tree.sff", triangle(tree));
    SffWriter tile;
    instance(tile, "tree.sff", glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0)));
    instance(tile, "tree.sff", glm::translate(glm::mat4(1.0f), glm::vec3(0, 10, 0)));
    add("tile.sff", tile);

    const RenderList list = appendWhenComplete("tile.sff");
    ASSERT_EQ(2u, list.count());
    EXPECT_EQ(list.get(0).mesh, list.get(1).mesh);
    EXPECT_EQ(glm::vec3(10, 0, 0), origin(list.get(0)));
    EXPECT_EQ(glm::vec3(0, 10, 0), origin(list.get(1)));
    EXPECT_EQ(2u, scenes->itemCount()) << "the tile and one tree";
    EXPECT_EQ(2, queue.requestCount());
}

TEST_F(SceneTest, MaterialsGiveTexturesByNameAndTheDefaultColour)
{
    SffWriter w;
    w.beginMaterial().textureName("roof.rgb").endGroup();
    w.beginMesh().positions(kTriangle, 3).indices(kTriangleIndices, 3).endGroup();
    add("tile.sff", w);
    const RenderList list = appendWhenComplete("tile.sff");
    ASSERT_EQ(1u, list.count());
    ASSERT_NE(nullptr, list.get(0).texture);
    EXPECT_STREQ("roof.rgb.dds", list.get(0).texture->id());
    EXPECT_EQ(list.get(0).texture, textures->request("roof.rgb.dds"));
    // A material without a colour record.
    EXPECT_EQ(glm::vec4(0.7f, 0.7f, 0.7f, 1.0f), list.get(0).color);
}

struct CycleCase {
    const char* what;
    std::vector<std::pair<std::string, std::vector<std::string>>> files; // name, instanced names
    unsigned int items;                                                  // one triangle per scene reached
};

class SceneCycleTest : public SceneTest, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(SceneCycleTest, AppendingEndsAtAnInstanceOfASceneBeingAppended)
{
    for (const auto& file : GetParam().files) {
        SffWriter w;
        triangle(w);
        for (const std::string& name : file.second)
            instance(w, name, glm::translate(glm::mat4(1.0f), glm::vec3(1, 0, 0)));
        add(file.first, w);
    }
    const RenderList list = appendWhenComplete(GetParam().files[0].first.c_str());
    EXPECT_EQ(GetParam().items, list.count());
    EXPECT_EQ("", log.text());
}

INSTANTIATE_TEST_SUITE_P(
    Cycles, SceneCycleTest,
    ::testing::Values(
        // A scene that instances itself: only its own triangle.
        CycleCase{"self", {{"a.sff", {"a.sff"}}}, 1},
        // A -> B -> A: A and B once each.
        CycleCase{"pair", {{"a.sff", {"b.sff"}}, {"b.sff", {"a.sff"}}}, 2},
        // A -> B, A -> C, B -> C, C -> A: C is reached twice (once through B), not recursively.
        CycleCase{"diamond", {{"a.sff", {"b.sff", "c.sff"}}, {"b.sff", {"c.sff"}}, {"c.sff", {"a.sff"}}}, 4}),
    [](const ::testing::TestParamInfo<CycleCase>& info) { return std::string(info.param.what); });

TEST_F(SceneTest, InstanceChainsDeeperThanTheLimitAreCutAndReportedOnce)
{
    const unsigned int files = Scene::MaxInstanceDepth + 8;
    for (unsigned int i = 0; i < files; ++i) {
        SffWriter w;
        triangle(w);
        if (i + 1 < files)
            instance(w, "c" + std::to_string(i + 1) + ".sff", glm::mat4(1.0f));
        add("c" + std::to_string(i) + ".sff", w);
    }
    RenderList list = appendWhenComplete("c0.sff");
    // The scene appended and MaxInstanceDepth levels of instances below it.
    EXPECT_EQ(Scene::MaxInstanceDepth + 1, list.count());
    frame();
    append("c0.sff");
    EXPECT_EQ("Scene instancing too large, not all drawn: c0.sff\n", log.text());
}

TEST_F(SceneTest, InstancesThatMultiplyAreCutAtTheWorkLimit)
{
    // 1100 x 1100 instances of one triangle: over a million items from three small files.
    SffWriter leaf;
    add("leaf.sff", triangle(leaf));
    SffWriter branch;
    for (int i = 0; i < 1100; ++i)
        instance(branch, "leaf.sff", glm::mat4(1.0f));
    add("branch.sff", branch);
    SffWriter tree;
    for (int i = 0; i < 1100; ++i)
        instance(tree, "branch.sff", glm::mat4(1.0f));
    add("tree.sff", tree);
    // Loaded from the bottom up, so that only the last frame appends the whole tree.
    appendWhenComplete("leaf.sff");
    appendWhenComplete("branch.sff");

    const RenderList list = appendWhenComplete("tree.sff");
    // Each leaf costs an instance and an item: half the work limit, less the 1100 branch instances.
    EXPECT_LT(list.count(), Scene::MaxAppendWork / 2);
    EXPECT_GT(list.count(), Scene::MaxAppendWork / 2 - 1100);
    EXPECT_EQ("Scene instancing too large, not all drawn: tree.sff\n", log.text());
}

// A scene given its data directly, as no scene file can build it.
class InjectedScene : public Scene {
public:
    explicit InjectedScene(SceneCache* cache) : Scene("injected.sff", cache, cache->log()) {}
    void give(std::unique_ptr<SceneData> d)
    {
        m_resource->freeRes();
        m_resource = nullptr;
        m_data = std::move(d);
    }
};

TEST_F(SceneTest, PrimitivesOutsideTheDataOrNotUploadedAreSkipped)
{
    auto data = std::make_unique<SceneData>();
    data->materials.resize(1);
    data->meshes.resize(2);
    for (Mesh& mesh : data->meshes) {
        mesh.setVertexData(Position, 3, kTriangle);
        mesh.setIndices(1, kTriangleIndices);
        mesh.optimize(nullptr);
    }
    data->meshes[0].upload(); // mesh 1 stays on the CPU
    data->root.primitives = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {-1, 0}, {0, -1}, {0, 0x7FFFFFFF}};
    InjectedScene scene(scenes.get());
    scene.give(std::move(data));

    scenes->incFrame();
    RenderList list;
    scene.appendTo(&list, glm::mat4(1.0f));
    EXPECT_EQ(1u, list.count()) << "primitive (0, 0) alone";
    EXPECT_FALSE(list.isIncomplete());
}

} // namespace
} // namespace tamov
