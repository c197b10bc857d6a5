#include "vis/scenario/ScenarioManager.h"
#include "vis/scenario/ScenarioSession.h"

#include "core/base/CsMapper.h"
#include "core/camera/Camera.h"
#include "core/camera/HeightField.h"
#include "core/camera/IAnimator.h"
#include "core/json/JsonNode.h"
#include "core/resource/FileSysRRQ.h"
#include "core/scenario/HtmlOverlay.h"
#include "core/scenario/Layer.h"
#include "core/scenario/TileManager.h"
#include "core/testing/CaptureLogger.h"
#include "vis/render/RenderList.h"
#include "vis/render/SceneManager.h"
#include "vis/resource/ResourceProcessor.h"
#include "vis/scenario/CameraSettingsCallback.h"
#include "vis/scenario/ScenarioCallback.h"
#include "vis/scenario/ShowMotionAnimator.h"
#include "vis/scene/SceneCache.h"
#include "vis/testing/GlTestContext.h"
#include "vis/testing/ScenarioFixture.h"
#include "vis/testing/ScenarioManagerProbe.h"
#include "vis/texture/TextureCache.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tamov {
namespace {

using testing::Rgba;
using testing::ScenarioFixture;

const glm::vec4 kRed(1, 0, 0, 1);
const glm::vec4 kGreen(0, 1, 0, 1);

using testing::CaptureLogger;

// A file-system queue that remembers every name asked for and the path it resolved to.
class RecordingQueue : public FileSysRRQ {
public:
    /// leftAtEnd: where the destructor writes the resources not given back by then; may be null.
    RecordingQueue(const std::string& base, Logger& log, unsigned int* leftAtEnd = nullptr)
        : FileSysRRQ(base.c_str(), log), m_leftAtEnd(leftAtEnd)
    {
    }
    ~RecordingQueue() override
    {
        if (m_leftAtEnd)
            *m_leftAtEnd = requests();
    }

    Resource* request(const char* name) override
    {
        char path[PathBufferSize];
        resolve(name, path, sizeof(path));
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_names.push_back(name);
            m_paths[name].push_back(path);
        }
        return FileSysRRQ::request(name);
    }

    std::vector<std::string> names()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_names;
    }
    int count(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return static_cast<int>(std::count(m_names.begin(), m_names.end(), name));
    }
    std::vector<std::string> paths(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_paths[name];
    }
    std::set<std::string> namesEndingWith(const std::string& suffix)
    {
        std::set<std::string> out;
        for (const std::string& n : names())
            if (n.size() >= suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
                out.insert(n);
        return out;
    }

private:
    unsigned int* m_leftAtEnd;
    std::mutex m_lock;
    std::vector<std::string> m_names;
    std::map<std::string, std::vector<std::string>> m_paths;
};

// The page as the manager's annotations see it.
class RecordingOverlay : public HtmlOverlay {
public:
    void appendHtml(const char* html) override { appended.push_back(html); }
    void removeElement(const char* id) override { removed.push_back(id); }
    void runScript(const char* script) override { scripts.push_back(script); }
    float width() override { return 256.0f; }
    float height() override { return 256.0f; }

    std::vector<std::string> appended, removed, scripts;
};

// What a callback saw; kept outside the callback, which the manager may delete.
struct CallbackLog {
    int started = 0;
    int finished = 0;
    int deleted = 0;
};

class LoggingCallback : public ScenarioCallback {
public:
    LoggingCallback(CallbackLog& log, bool staysAtStart, bool staysAtFinish)
        : m_log(log), m_staysAtStart(staysAtStart), m_staysAtFinish(staysAtFinish)
    {
    }
    ~LoggingCallback() override { ++m_log.deleted; }
    bool startLoading() override
    {
        ++m_log.started;
        return m_staysAtStart;
    }
    bool finishedLoading() override
    {
        ++m_log.finished;
        return m_staysAtFinish;
    }

private:
    CallbackLog& m_log;
    bool m_staysAtStart;
    bool m_staysAtFinish;
};

// Counts how often the scene manager advances it.
class CountingAnimator : public IAnimator {
public:
    int updates = 0;

protected:
    void updateCamera(float) override { ++updates; }
};

void expectVec3(const glm::vec3& expected, const glm::vec3& actual, float tolerance = 1e-4f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

glm::vec3 origin(const RenderItem& item)
{
    return glm::vec3(item.model * glm::vec4(0, 0, 0, 1));
}

// A manager over a scenario written into a temporary folder, on a 256 x 256 GL surface.
class ScenarioManagerTest : public testing::GlTest {
protected:
    ScenarioManagerTest() : GlTest(256, 256) {}

    void SetUp() override
    {
        GlTest::SetUp();
        ASSERT_TRUE(scenario.valid());
    }
    void TearDown() override
    {
        // With the context current: GL objects go with it.
        const bool hadQueue = queue != nullptr;
        close();
        if (hadQueue) {
            EXPECT_EQ(0u, leftInQueue) << "every resource went back to the queue";
        }
        GlTest::TearDown();
    }

    // A session over the fixture's scenario folder (or another one).
    void create() { create(scenario.dir()); }
    void create(const std::string& folder)
    {
        auto recording = std::make_unique<RecordingQueue>(folder, log, &leftInQueue);
        queue = recording.get();
        session = std::make_unique<ScenarioSession>(std::move(recording), &overlay, log);
        manager = &session->manager();
        manager->setViewportSize(256, 256);
    }
    void createAndLoad()
    {
        create();
        manager->loadScenario();
    }
    // Ends the session: the manager goes, then the queue (whose leftovers land in leftInQueue).
    void close()
    {
        session.reset();
        manager = nullptr;
        queue = nullptr;
    }

    void frame()
    {
        manager->prepareDraw();
        manager->drawMainPass();
    }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            frame();
    }
    // Frames until the view is complete. Returns the frames it took.
    int settle()
    {
        const SettleResult settled = session->settle(ScenarioSession::Clock::now() + std::chrono::seconds(60), 256,
                                                     256);
        EXPECT_TRUE(settled.complete()) << "the scenario never finished loading";
        return static_cast<int>(settled.frames);
    }

    // A grid of rows x cols tiles of 10 units, one tile file per tile of each listed layer.
    void tiledScenario(unsigned int rows, unsigned int cols, const std::vector<std::string>& layers)
    {
        scenario.setTiling(10.0f, glm::vec2(0.0f), rows, cols);
        for (const std::string& layer : layers) {
            scenario.addLayer(layer, 0.0f, 1.0f);
            for (unsigned int r = 0; r < rows; ++r)
                for (unsigned int c = 0; c < cols; ++c)
                    ASSERT_TRUE(scenario.writeTile(layer, r, c, 0.5f, kGreen));
        }
    }

    // A home view straight down on the grid from high above (x, y): every tile is in view from the
    // first frame on. Before writeDescription.
    void homeLookingDownFrom(float x, float y)
    {
        scenario.info().setHomePosition(glm::vec3(x, y, 150.0f), glm::vec3(x, y + 0.01f, 0.0f));
    }

    // Window pixel (origin bottom left) where a scene point appears.
    glm::ivec2 pixelOf(const glm::vec3& p)
    {
        const glm::vec4 clip = manager->camera()->getViewProj() * glm::vec4(p, 1.0f);
        const float x = (clip.x / clip.w + 1.0f) * 0.5f * 256.0f;
        const float y = (clip.y / clip.w + 1.0f) * 0.5f * 256.0f;
        return glm::ivec2(static_cast<int>(x), static_cast<int>(y));
    }

    testing::ScenarioManagerProbe parts() { return testing::ScenarioManagerProbe(*manager); }
    RenderList& mainList() { return *parts().sceneManager().getMainList(); }
    RenderList& groundList() { return *parts().sceneManager().getGroundList(); }

    ScenarioFixture scenario;
    RecordingOverlay overlay;
    CaptureLogger log;
    std::unique_ptr<ScenarioSession> session;
    /// The session's; null without one.
    RecordingQueue* queue = nullptr;
    ScenarioManager* manager = nullptr;
    unsigned int leftInQueue = 0;
};

// ---------------------------------------------------------------------------------------------
// Loading

TEST_F(ScenarioManagerTest, DescriptionWithoutTilingRunsCallbacksKeepsTheDefaultViewAndNeverAsksForTerrain)
{
    ASSERT_TRUE(scenario.writeDescription());
    create();
    CallbackLog seen;
    LoggingCallback callback(seen, true, true);
    manager->addCallback(&callback);
    manager->camera()->setEye(glm::vec3(1, 2, 3));
    manager->loadScenario();
    frames(5);

    EXPECT_TRUE(log.has("Tiling specification is invalid."));
    EXPECT_EQ(1, seen.started);
    EXPECT_EQ(1, seen.finished);
    expectVec3(glm::vec3(10, 10, 10), manager->camera()->getEye());
    expectVec3(glm::vec3(0, 0, 0), manager->camera()->getLookAt());
    EXPECT_EQ(0, queue->count("hf.grd"));
    EXPECT_EQ(0u, manager->layers());
    EXPECT_TRUE(manager->removeCallback(&callback));
    EXPECT_EQ(0, seen.deleted);
}

// docs/formats/scenario-json.md, "homePosition".
TEST_F(ScenarioManagerTest, HomeViewComesFromTheDescriptionOrTheTileBox)
{
    struct Case {
        const char* what;
        glm::vec2 boxMax; // tiles of 10 from the origin, heights 0 to 10 on every tile
        bool homeEye, homeLookAt;
        glm::vec3 eye, lookAt;
    };
    const float d = std::sqrt(40.0f * 40.0f + 20.0f * 20.0f + 10.0f * 10.0f) / 2.0f;
    const Case cases[] = {
        // Half the box diagonal (about 22.9) from the box centre.
        {"small box", {40, 20}, false, false, {20 - d, 10 - d, 5 + d}, {20, 10, 5}},
        // A half diagonal beyond 100 is cut to 100.
        {"large box", {1000, 600}, false, false, {400, 200, 105}, {500, 300, 5}},
        // The description's home view wins over the box.
        {"home view", {40, 20}, true, true, {1, 2, 3}, {4, 5, 6}},
        // Only half a home view: the box decides.
        {"home eye only", {40, 20}, true, false, {20 - d, 10 - d, 5 + d}, {20, 10, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScenarioFixture s;
        JsonNode& tiling = s.info().getTiling();
        tiling["size"] = 10.0;
        tiling["min"]["x"] = 0.0;
        tiling["min"]["y"] = 0.0;
        tiling["max"]["x"] = static_cast<double>(c.boxMax.x);
        tiling["max"]["y"] = static_cast<double>(c.boxMax.y);
        JsonNode& heights = tiling["layers"]["Buildings"];
        const unsigned int tiles = static_cast<unsigned int>(c.boxMax.x / 10 * c.boxMax.y / 10);
        for (unsigned int i = 0; i < tiles; ++i) {
            heights.append() = 0.0;
            heights.append() = 10.0;
        }
        if (c.homeEye || c.homeLookAt)
            s.info().setHomePosition(glm::vec3(1, 2, 3), glm::vec3(4, 5, 6));
        ASSERT_TRUE(s.writeDescription());
        if (c.homeEye && !c.homeLookAt) {
            // The same file with the look-at renamed away.
            std::ifstream in(s.dir() + "scenario.json");
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const std::size_t at = text.find("\"camLookAt\"");
            ASSERT_NE(std::string::npos, at);
            text.replace(at, 11, "\"notLookAt\"");
            ASSERT_TRUE(s.writeText("scenario.json", text));
        }
        RecordingQueue q(s.dir(), log);
        {
            ScenarioManager m(&q, nullptr, log);
            m.loadScenario();
            m.prepareDraw();
            expectVec3(c.eye, m.camera()->getEye(), 1e-3f);
            expectVec3(c.lookAt, m.camera()->getLookAt(), 1e-3f);
            expectVec3(glm::vec3(0, 0, 1), m.camera()->getUp());
        }
    }
}

TEST_F(ScenarioManagerTest, HomeViewLooksAtTheTerrainOnceItHasArrived)
{
    scenario.setTiling(10.0f, glm::vec2(0.0f), 2, 2);
    scenario.addLayer("Buildings", 0.0f, 1.0f);
    ASSERT_TRUE(scenario.writeDescription());
    ASSERT_TRUE(scenario.writeHeightField(5, 10.0f, 7.0f));
    createAndLoad();
    frame();
    ASSERT_TRUE(manager->heightField()->valid());
    manager->resetCamera();
    EXPECT_NEAR(7.0f, manager->camera()->getLookAt().z, 1e-4f);
}

TEST_F(ScenarioManagerTest, CallbacksAreDeletedOnlyWhenTheyAskToGo)
{
    ASSERT_TRUE(scenario.writeDescription());
    create();
    CallbackLog leavesAtStart, leavesAtFinish, stays, twice;
    manager->addCallback(new LoggingCallback(leavesAtStart, false, true));
    manager->addCallback(new LoggingCallback(leavesAtFinish, true, false));
    LoggingCallback staying(stays, true, true);
    manager->addCallback(&staying);
    // Registered twice and leaving: deleted once, never called again.
    LoggingCallback* doubled = new LoggingCallback(twice, true, false);
    manager->addCallback(doubled);
    manager->addCallback(doubled);

    manager->loadScenario();
    // Deleted before the description arrives, and never told that it did.
    EXPECT_EQ(1, leavesAtStart.deleted);
    frames(2);
    EXPECT_EQ(0, leavesAtStart.finished);
    EXPECT_EQ(1, leavesAtFinish.started);
    EXPECT_EQ(1, leavesAtFinish.finished);
    EXPECT_EQ(1, leavesAtFinish.deleted);
    EXPECT_EQ(1, twice.finished);
    EXPECT_EQ(1, twice.deleted);
    EXPECT_EQ(1, stays.finished);

    // Neither clear nor a new load nor the destructor deletes one that stays.
    manager->clear();
    manager->loadScenario();
    frame();
    EXPECT_EQ(2, stays.started);
    EXPECT_EQ(2, stays.finished);
    close();
    EXPECT_EQ(0, stays.deleted);
}

// Unregisters other callbacks while the callbacks run.
class RemovingCallback : public ScenarioCallback {
public:
    RemovingCallback(ScenarioManager& manager, std::vector<ScenarioCallback*> others)
        : m_manager(manager), m_others(std::move(others))
    {
    }
    bool finishedLoading() override
    {
        for (ScenarioCallback* other : m_others)
            removed += m_manager.removeCallback(other) ? 1 : 0;
        return true;
    }
    int removed = 0;

private:
    ScenarioManager& m_manager;
    std::vector<ScenarioCallback*> m_others;
};

TEST_F(ScenarioManagerTest, ACallbackMayUnregisterOthersWhileTheyRun)
{
    ASSERT_TRUE(scenario.writeDescription());
    create();
    CallbackLog earlier, later, last;
    LoggingCallback earlierOne(earlier, true, true);
    LoggingCallback laterOne(later, true, true);
    LoggingCallback lastOne(last, true, true);
    RemovingCallback remover(*manager, {&earlierOne, &laterOne});
    for (ScenarioCallback* c : std::vector<ScenarioCallback*>{&earlierOne, &remover, &laterOne, &lastOne})
        manager->addCallback(c);
    manager->loadScenario();
    frame();
    EXPECT_EQ(2, remover.removed);
    EXPECT_EQ(1, earlier.finished);
    // Unregistered before its turn: not called, not deleted, gone for good.
    EXPECT_EQ(0, later.finished);
    EXPECT_EQ(0, later.deleted);
    EXPECT_FALSE(manager->removeCallback(&laterOne));
    EXPECT_FALSE(manager->removeCallback(&earlierOne));
    // Removing an earlier entry must not make the loop skip one.
    EXPECT_EQ(1, last.finished);
    EXPECT_TRUE(manager->removeCallback(&remover));
    EXPECT_TRUE(manager->removeCallback(&lastOne));
}

TEST_F(ScenarioManagerTest, RemoveCallbackUnregistersWithoutDeleting)
{
    ASSERT_TRUE(scenario.writeDescription());
    create();
    CallbackLog seen;
    LoggingCallback callback(seen, true, true);
    manager->addCallback(&callback);
    EXPECT_TRUE(manager->removeCallback(&callback));
    EXPECT_FALSE(manager->removeCallback(&callback));
    manager->loadScenario();
    frame();
    EXPECT_EQ(0, seen.started);
    EXPECT_EQ(0, seen.finished);
    EXPECT_EQ(0, seen.deleted);
}

TEST_F(ScenarioManagerTest, CameraSettingsCallbackPlacesTheCameraOnceAfterTheHomeView)
{
    scenario.info().setHomePosition(glm::vec3(1, 2, 3), glm::vec3(4, 5, 6));
    ASSERT_TRUE(scenario.writeDescription());
    create();
    auto* settings = new CameraSettingsCallback(manager->camera(), glm::vec3(-5, -6, 7), glm::vec3(8, 9, 0),
                                                glm::vec3(0, 0, 1));
    manager->addCallback(settings);
    manager->loadScenario();
    frame();
    expectVec3(glm::vec3(-5, -6, 7), manager->camera()->getEye());
    expectVec3(glm::vec3(8, 9, 0), manager->camera()->getLookAt());
    // It ran once and was deleted: nothing of it is registered any more.
    EXPECT_FALSE(manager->removeCallback(settings));
}

// docs/formats/scenario-json.md, "What the viewer does with the file"; hf-grd.md, "Bad data".
TEST_F(ScenarioManagerTest, LoadingFailuresAreReportedAndLoadingGoesOn)
{
    struct Case {
        const char* what;
        const char* description; // null: no "scenario.json" at all; "tiled": a valid tiled one
        const char* heightField; // null: no "hf.grd"
        const char* message;
        bool tilesStream;
    };
    const Case cases[] = {
        // The description is missing: the callbacks still run.
        {"no description", nullptr, nullptr, "Failed to access resource 'scenario.json'.", false},
        // Not JSON at all.
        {"broken description", "this is { not json", nullptr, "Failed to parse scenario description.", false},
        // JSON without a usable version.
        {"version 0", "{ \"version\": 0 }", nullptr,
         "Version information is invalid. The parsing of the scenario description will be canceled.", false},
        // Terrain bytes that are no height field: no terrain, tiles still stream.
        {"broken terrain", "tiled", "not a grid", "Failed to read height field.", true},
        // No terrain file: reported with its name, tiles still stream.
        {"missing terrain", "tiled", nullptr, "Failed to access resource 'hf.grd'.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScenarioFixture s;
        if (c.description && std::string(c.description) == "tiled") {
            s.setTiling(10.0f, glm::vec2(0.0f), 1, 1);
            s.addLayer("Buildings", 0.0f, 1.0f);
            ASSERT_TRUE(s.writeDescription());
            ASSERT_TRUE(s.writeTile("Buildings", 0, 0, 0.5f, kGreen));
        } else if (c.description) {
            ASSERT_TRUE(s.writeText("scenario.json", c.description));
        }
        if (c.heightField) {
            ASSERT_TRUE(s.writeText("hf.grd", c.heightField));
        }

        CaptureLogger messages;
        {
            ScenarioSession session(std::make_unique<RecordingQueue>(s.dir(), messages), nullptr, messages);
            ScenarioManager& m = session.manager();
            CallbackLog seen;
            m.addCallback(new LoggingCallback(seen, true, false));
            session.load();
            session.settle(ScenarioSession::Clock::now() + std::chrono::seconds(60), 256, 256);
            EXPECT_TRUE(messages.has(c.message)) << messages.text();
            EXPECT_EQ(1, seen.finished);
            testing::ScenarioManagerProbe parts(m);
            EXPECT_EQ(c.tilesStream ? 1u : 0u, parts.sceneManager().getMainList()->count());
            EXPECT_EQ(0u, parts.sceneManager().getTerrainList()->count());
        }
    }
}

// docs/formats/scenario-folder.md, "Layout".
TEST_F(ScenarioManagerTest, RevisionFolderHoldsEveryFileButTheDescription)
{
    scenario.setRevision("rev42");
    tiledScenario(1, 1, {"Buildings"});
    ASSERT_TRUE(scenario.writeDescription());
    ASSERT_TRUE(scenario.writeHeightField(3, 5.0f, 0.0f));
    ASSERT_TRUE(scenario.writeTexture("lod.rgb.dds", Rgba{200, 200, 0, 255}));
    ASSERT_TRUE(scenario.writeTexture("sky/sky.rgb.dds", Rgba{255, 0, 255, 255}));
    createAndLoad();
    settle();

    const std::string revisionFolder = scenario.dir() + "data/rev42/";
    for (const std::string& name : queue->names()) {
        for (const std::string& path : queue->paths(name)) {
            if (name == "scenario.json")
                EXPECT_EQ(scenario.dir() + "scenario.json", path);
            else
                EXPECT_EQ(revisionFolder + name, path);
        }
    }
    EXPECT_EQ(1, queue->count("hf.grd"));
    EXPECT_EQ(1, queue->count("Buildings_0_0.sff"));
    EXPECT_EQ(1u, parts().sceneManager().getTerrainList()->count());
    EXPECT_EQ(1u, mainList().count());

    // Loading again reads the description from the base folder, not from the old revision's.
    manager->loadScenario();
    frame();
    const std::vector<std::string> paths = queue->paths("scenario.json");
    ASSERT_EQ(2u, paths.size());
    EXPECT_EQ(scenario.dir() + "scenario.json", paths[1]);
    EXPECT_FALSE(log.has("Failed to access resource 'scenario.json'."));
}

TEST_F(ScenarioManagerTest, LoadingAgainStartsFromNothing)
{
    tiledScenario(1, 1, {"Buildings"});
    ShowMotionSequence flight;
    flight.label = flight.keyFramePreview = "flight";
    flight.shots.resize(1);
    flight.shots[0].label = flight.shots[0].keyFramePreview = "shot";
    flight.shots[0].samplingRate = 100.0f;
    flight.shots[0].samples.resize(3);
    scenario.addSequence(flight);
    scenario.info().setCS("UTM84-32N");
    scenario.info().setWatermark(Watermark("logo", true, "logo", WatermarkInfoEnums::TopLeft, 1.0f, glm::vec2(0.2f),
                                           glm::vec2(0.0f), glm::vec2(4.0f)));
    ASSERT_TRUE(scenario.writeDescription());
    ASSERT_TRUE(scenario.writeHeightField(3, 5.0f, 0.0f));
    createAndLoad();
    settle();
    ASSERT_EQ(1u, manager->layers());
    ASSERT_EQ(1u, manager->watermarkSprites().size());
    ASSERT_EQ(1u, parts().sceneManager().getTerrainList()->count());
    ASSERT_EQ(1u, manager->sequences());
    ShowMotionAnimator player(&overlay, manager->getVpFadingRenderer(), manager->sequence(0));
    manager->setAnimator(&player);
    frame();
    ASSERT_EQ(&player, manager->getAnimator());

    // The same folder now holds a bare description.
    ASSERT_TRUE(scenario.writeText("scenario.json", "{ \"version\": 2 }"));
    manager->loadScenario();
    // The flight of the old scenario stops with it.
    EXPECT_EQ(nullptr, manager->getAnimator());
    frame();
    EXPECT_EQ(0u, manager->sequences());
    EXPECT_EQ(0u, manager->layers());
    EXPECT_TRUE(manager->watermarkSprites().empty());
    EXPECT_EQ(0u, parts().sceneManager().getWatermarkRenderer()->count());
    EXPECT_EQ(0u, parts().sceneManager().getTerrainList()->count());
    EXPECT_FALSE(manager->heightField()->valid());
    // The old zone does not place the new scenario.
    double x = 1.0, y = 2.0;
    manager->latLon2scene(45.0, 9.0, x, y);
    EXPECT_EQ(1.0, x);
    EXPECT_EQ(2.0, y);
}

TEST_F(ScenarioManagerTest, ADescriptionOverTheTileLimitsIsRefusedAndTheNextLoadWorks)
{
    // One layer name more than allowed, each over the grid: refused as a whole.
    ScenarioFixture hostile;
    hostile.setTiling(10.0f, glm::vec2(0.0f), 4, 4);
    for (std::size_t i = 0; i <= TileManager::MaxLayers; ++i)
        hostile.addLayer("L" + std::to_string(i), 0.0f, 1.0f);
    ASSERT_TRUE(hostile.writeDescription());
    std::ifstream in(hostile.dir() + "/scenario.json", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(scenario.writeText("scenario.json", text));
    createAndLoad();
    frames(3);
    EXPECT_TRUE(log.has("Tiling exceeds the viewer's limits")) << log.text();
    EXPECT_TRUE(log.has("The scenario was not loaded."));
    EXPECT_EQ(nullptr, parts().tileManager());
    EXPECT_EQ(0u, mainList().count());

    tiledScenario(1, 1, {"Buildings"});
    ASSERT_TRUE(scenario.writeDescription());
    manager->loadScenario();
    settle();
    EXPECT_EQ(1u, manager->layers());
    EXPECT_EQ(1u, mainList().count());
}

// docs/formats/scenario-json.md, "cs".
TEST_F(ScenarioManagerTest, CoordinateSystemGivesZoneAndHemisphere)
{
    struct Case {
        const char* cs;
        unsigned int zone; // 0: no coordinate system
        bool northern;
    };
    const Case cases[] = {
        // The zone starts at the seventh character.
        {"UTM84-32N", 32, true},
        // A final "S" is the southern hemisphere.
        {"UTM84-33S", 33, false},
        // Six characters or fewer: no zone.
        {"UTM84-", 0, true},
        // No digits at the seventh character: no zone.
        {"UTM84-N", 0, true},
        // Only the leading run of digits counts.
        {"UTM84-7x9N", 7, true},
        // A number that is no UTM zone, such as the digits of a code of another kind: no zone.
        {"UTM84-61N", 0, true},
        {"UTM84-0N", 0, true},
        {"EPSG:4326", 0, true},
        {"UTM84-99999999999999999999999N", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cs);
        ScenarioFixture s;
        s.info().setCS(c.cs);
        s.info().setOrigin(glm::vec3(500000.0f, 1000000.0f, 0.0f));
        ASSERT_TRUE(s.writeDescription());
        RecordingQueue q(s.dir(), log);
        ScenarioManager m(&q, nullptr, log);
        m.loadScenario();
        m.prepareDraw();

        double x = -1.0, y = -2.0;
        m.latLon2scene(45.0, 9.0, x, y);
        if (c.zone == 0) {
            EXPECT_EQ(-1.0, x);
            EXPECT_EQ(-2.0, y);
            const std::string reported = "Coordinate system '" + std::string(c.cs) +
                                         "' names no UTM zone from 1 to 60: the scenario has no geographic reference.";
            EXPECT_NE(std::string::npos, log.text().find(reported)) << log.text();
            continue;
        }
        double easting = 0.0, northing = 0.0;
        CsMapper::ToUTM(45.0, 9.0, c.zone, easting, northing);
        EXPECT_DOUBLE_EQ(easting - 500000.0, x);
        EXPECT_DOUBLE_EQ(northing - 1000000.0, y);
        // Northing 1000000 lies about 9 degrees from the equator, north or south of it by the
        // hemisphere letter.
        double lat = 0.0, lon = 0.0;
        EXPECT_TRUE(m.scene2latLon(lat, lon, 0.0, 0.0));
        if (c.northern)
            EXPECT_NEAR(9.0, lat, 0.1);
        else
            EXPECT_NEAR(-81.0, lat, 0.5);
    }
}

TEST_F(ScenarioManagerTest, LandmarkAndArchitectureLayersAreAlwaysDrawn)
{
    scenario.setTiling(10.0f, glm::vec2(0.0f), 1, 1);
    for (const char* name : {"_LANDMARKS", "_ARCH_MODELS", "Buildings", "_landmarks"})
        scenario.addLayer(name, 0.0f, 1.0f);
    ASSERT_TRUE(scenario.writeDescription());
    createAndLoad();
    frame();
    TileManager* tiles = parts().tileManager();
    ASSERT_NE(nullptr, tiles);
    EXPECT_TRUE(tiles->layer("_LANDMARKS")->alwaysDraw);
    EXPECT_TRUE(tiles->layer("_ARCH_MODELS")->alwaysDraw);
    EXPECT_FALSE(tiles->layer("Buildings")->alwaysDraw);
    // The names are compared exactly.
    EXPECT_FALSE(tiles->layer("_landmarks")->alwaysDraw);
    EXPECT_EQ(4u, manager->layers()) << "no layer was created on the way";
}

TEST_F(ScenarioManagerTest, LayerAccessorsUseLabelsAndNeedATileManager)
{
    scenario.setTiling(10.0f, glm::vec2(0.0f), 1, 1);
    scenario.addLayer("Buildings", 0.0f, 1.0f);
    scenario.addLayer("Ground", 0.0f, 1.0f);
    scenario.info().setLayerLabel("Buildings", "Houses");
    ASSERT_TRUE(scenario.writeDescription());
    create();
    // Before loading: no layers, nothing to show or hide.
    EXPECT_EQ(0u, manager->layers());
    EXPECT_FALSE(manager->layerVisible(0));
    manager->setLayerVisible(0, false);
    EXPECT_EQ("", manager->layerName(0));

    manager->loadScenario();
    frame();
    ASSERT_EQ(2u, manager->layers());
    EXPECT_EQ("Houses", manager->layerName(0));
    EXPECT_EQ("Ground", manager->layerName(1));
    EXPECT_EQ("", manager->layerName(2));
    EXPECT_TRUE(manager->layerVisible(1));
    manager->setLayerVisible(1, false);
    EXPECT_FALSE(manager->layerVisible(1));
    EXPECT_FALSE(manager->layerVisible(7));
}

TEST_F(ScenarioManagerTest, FixedTexturesSurviveEveryReduction)
{
    // A landmark tile that asks for the sky's texture itself: its request must not unpin it. The
    // tile lies beyond the nearest one, so only the first phase of a frame asks for it.
    scenario.setTiling(10.0f, glm::vec2(0.0f), 1, 2);
    scenario.addLayer("_LANDMARKS", 0.0f, 1.0f, {{0, 1}});
    scenario.info().setHomePosition(glm::vec3(0, -20, 25), glm::vec3(10, 5, 0));
    scenario.info().setWatermark(Watermark("logo", true, "logo", WatermarkInfoEnums::TopLeft, 1.0f,
                                           glm::vec2(0.2f, 0.2f), glm::vec2(0.0f), glm::vec2(4, 4)));
    ASSERT_TRUE(scenario.writeDescription());
    ASSERT_TRUE(scenario.writeHeightField(3, 5.0f, 0.0f));
    ASSERT_TRUE(scenario.writeTexture("lod.rgb.dds", Rgba{200, 200, 0, 255}));
    ASSERT_TRUE(scenario.writeTexture("sky/sky.rgb.dds", Rgba{255, 0, 255, 255}));
    ASSERT_TRUE(scenario.writeTexture("logo.dds", Rgba{0, 0, 255, 255}));
    SffWriter tile;
    const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    const float xyz[12] = {10, 0, 1, 20, 0, 1, 20, 10, 1, 10, 10, 1};
    const std::uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    tile.beginMaterial().textureName("sky/sky.rgb").endGroup();
    tile.beginMesh().positions(xyz, 4).texcoords(uv, 4).indices(idx, 6).endGroup();
    ASSERT_TRUE(scenario.writeScene("_LANDMARKS_0_1.sff", tile));
    createAndLoad();
    manager->setNumberOfTilesToDraw(1);
    settle();
    ASSERT_EQ(1u, mainList().count());

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        manager->prepareDraw();
        manager->reduceCaches();
        // Sky, terrain and watermark; the tile itself was asked for in phase one and went.
        EXPECT_EQ(3u, parts().textureCache().itemCount());
        EXPECT_TRUE(parts().sceneManager().getSkyRenderer()->isTextureReady());
        ASSERT_EQ(1u, manager->watermarkSprites().size());
        EXPECT_NE(nullptr, manager->watermarkSprites()[0].texture);
        manager->drawMainPass();
    }
}

TEST_F(ScenarioManagerTest, ClearCachesRequestsTheFixedTexturesAgain)
{
    tiledScenario(1, 1, {"Buildings"});
    scenario.info().setWatermark(Watermark("logo", true, "logo", WatermarkInfoEnums::BottomRight, 1.0f,
                                           glm::vec2(0.3f, 0.3f), glm::vec2(0.0f), glm::vec2(4, 4)));
    scenario.info().setHomePosition(glm::vec3(5, -30, 12), glm::vec3(5, 5, 0));
    ASSERT_TRUE(scenario.writeDescription());
    ASSERT_TRUE(scenario.writeHeightField(3, 5.0f, 0.0f));
    ASSERT_TRUE(scenario.writeTexture("lod.rgb.dds", Rgba{200, 200, 0, 255}));
    ASSERT_TRUE(scenario.writeTexture("sky/sky.rgb.dds", Rgba{255, 0, 255, 255}));
    ASSERT_TRUE(scenario.writeTexture("logo.dds", Rgba{0, 0, 255, 255}));
    createAndLoad();
    settle();
    manager->setNumberOfTilesToDraw(25);

    manager->clearCaches();
    EXPECT_EQ(9, manager->getNumberOfTilesToDraw());
    EXPECT_EQ(3u, parts().textureCache().itemCount());
    EXPECT_EQ(0u, parts().sceneCache().itemCount());
    // Drawing right away uses no deleted scene or texture.
    manager->drawMainPass();
    settle();
    frames(5);
    EXPECT_TRUE(parts().sceneManager().getSkyRenderer()->isTextureReady());
    EXPECT_TRUE(testing::near(Rgba{255, 0, 255, 255}, testing::GlTestContext::readPixel(128, 250), 2));
    EXPECT_TRUE(testing::near(Rgba{0, 0, 255, 255}, testing::GlTestContext::readPixel(250, 5), 2));
}

// ---------------------------------------------------------------------------------------------
// Frame preparation

TEST_F(ScenarioManagerTest, NearestTilesWithinTheBudgetAndEveryVisibleAlwaysDrawnTile)
{
    // 4 rows x 5 columns: 20 tiles, all in view from high above.
    tiledScenario(4, 5, {"Buildings", "_LANDMARKS"});
    const glm::vec2 eye(17.3f, 13.1f);
    homeLookingDownFrom(eye.x, eye.y);
    ASSERT_TRUE(scenario.writeDescription());
    createAndLoad();
    settle();

    // The nine tiles whose centres are nearest to the eye.
    std::vector<std::pair<float, std::string>> byDistance;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c)
            byDistance.emplace_back(glm::distance(eye, glm::vec2(c * 10 + 5, r * 10 + 5)),
                                    std::to_string(r) + "_" + std::to_string(c));
    std::sort(byDistance.begin(), byDistance.end());
    std::set<std::string> nearest;
    for (int i = 0; i < 9; ++i)
        nearest.insert("Buildings_" + byDistance[static_cast<std::size_t>(i)].second + ".sff");

    std::set<std::string> buildings, landmarks;
    for (const std::string& name : queue->namesEndingWith(".sff"))
        (name.compare(0, 10, "Buildings_") == 0 ? buildings : landmarks).insert(name);
    EXPECT_EQ(nearest, buildings);
    EXPECT_EQ(20u, landmarks.size());
    // One item per tile scene: a landmark tile of the budget is appended once, not twice.
    EXPECT_EQ(9u + 20u, mainList().count());
    EXPECT_EQ(0u, groundList().count());
}

TEST_F(ScenarioManagerTest, TileBudgetBoundsTheNearestTilesAndIsAtLeastOne)
{
    struct Case {
        int set;
        int stored;
        unsigned int drawn; // of 20 tiles in view
    };
    const Case cases[] = {
        // Nothing drawn is no choice: 0 stores 1.
        {0, 1, 1},
        // Negative values too.
        {-5, 1, 1},
        // The default.
        {9, 9, 9},
        // More than there are: every tile in view.
        {25, 25, 20},
    };
    tiledScenario(4, 5, {"Buildings"});
    homeLookingDownFrom(17.3f, 13.1f);
    ASSERT_TRUE(scenario.writeDescription());
    createAndLoad();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        manager->setNumberOfTilesToDraw(c.set);
        EXPECT_EQ(c.stored, manager->getNumberOfTilesToDraw());
        settle();
        EXPECT_EQ(c.drawn, mainList().count());
    }
    manager->setNumberOfTilesToDraw(25);
    manager->clearCaches();
    EXPECT_EQ(9, manager->getNumberOfTilesToDraw());
    manager->setNumberOfTilesToDraw(25);
    manager->clear();
    EXPECT_EQ(9, manager->getNumberOfTilesToDraw());
}

// docs/formats/scenario-folder.md, "Which tiles are drawn".
TEST_F(ScenarioManagerTest, BackgroundTerrainOnlyWithAVisibleGroundLayer)
{
    struct Case {
        const char* what;
        std::vector<std::string> layers;
        bool hideGround;
        bool groundAlwaysDrawn;
        bool background;
    };
    const Case cases[] = {
        // The ground layer masks the terrain it covers.
        {"ground shown", {"Ground", "Buildings"}, false, false, true},
        // A hidden ground layer draws no background.
        {"ground hidden", {"Ground", "Buildings"}, true, false, false},
        // Without a layer named "Ground" there is none either.
        {"no ground", {"Buildings"}, false, false, false},
        // The name is compared exactly.
        {"lower-case ground", {"ground"}, false, false, false},
        // An always-drawn ground layer draws no background.
        {"ground always drawn", {"Ground"}, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScenarioFixture s;
        s.setTiling(10.0f, glm::vec2(0.0f), 1, 1);
        for (const std::string& layer : c.layers)
            s.addLayer(layer, 0.0f, 1.0f);
        ASSERT_TRUE(s.writeDescription());
        RecordingQueue q(s.dir(), log);
        ScenarioManager m(&q, nullptr, log);
        m.loadScenario();
        m.prepareDraw();
        if (c.hideGround || c.groundAlwaysDrawn) {
            Layer* ground = testing::ScenarioManagerProbe(m).tileManager()->layer("Ground");
            ground->visible = !c.hideGround;
            ground->alwaysDraw = c.groundAlwaysDrawn;
        }
        m.prepareDraw();
        EXPECT_EQ(c.background, testing::ScenarioManagerProbe(m).sceneManager().drawBackground());
    }
}

// docs/formats/scenario-folder.md, "Tile file names".
TEST_F(ScenarioManagerTest, GroundTilesGoToTheGroundListAndPointsOfInterestBringAnnotations)
{
    const std::string longName(3000, 'L');
    const std::string percentName = "100%_d%s%n";
    tiledScenario(1, 1, {"Ground", "_POIS", "Buildings"});
    scenario.addLayer(longName, 0.0f, 1.0f);
    scenario.addLayer(percentName, 0.0f, 1.0f);
    ASSERT_TRUE(scenario.writeTile(percentName, 0, 0, 0.5f, kRed));
    ASSERT_TRUE(scenario.writeDescription());
    createAndLoad();
    settle();

    EXPECT_EQ(1u, groundList().count());
    // "_POIS", "Buildings" and the one with the percent signs; the long name's file cannot be
    // opened (the queue's path limit), which leaves its scene empty.
    EXPECT_EQ(3u, mainList().count());
    EXPECT_EQ(1, queue->count("_POIS_0_0.json"));
    EXPECT_EQ(0, queue->count("Ground_0_0.json"));
    EXPECT_EQ(0, queue->count("Buildings_0_0.json"));
    // Layer names of any length and content are used whole and as they are.
    EXPECT_EQ(1, queue->count(longName + "_0_0.sff"));
    EXPECT_EQ(1, queue->count(percentName + "_0_0.sff"));
}

// A terrain of 2 x 2 chunks (64 cells of 1) under 2 x 2 tiles of one chunk each, seen from above:
// the chunk under a ground tile that fills its tile is left out; under one that leaves part of
// its tile open, the terrain stays.
TEST_F(ScenarioManagerTest, TerrainChunksUnderGroundTilesThatFillTheirTilesAreLeftOut)
{
    const float tile = 32.0f;
    struct Case {
        const char* name;
        glm::vec4 quad; // x0, y0, x1, y1 of the ground scene on tile (0, 0); empty: no ground tile
        unsigned int chunksDrawn;
    };
    const Case cases[] = {
        {"no ground tile", glm::vec4(0.0f), 4},
        {"filling its tile", {0.0f, 0.0f, tile, tile}, 3},
        {"covering half its tile", {0.0f, 0.0f, tile, tile / 2}, 4},
        {"reaching beyond its tile", {-1.0f, -1.0f, tile + 1, tile + 1}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScenarioFixture folder;
        ASSERT_TRUE(folder.valid());
        folder.setTiling(tile, glm::vec2(0.0f), 2, 2);
        const bool ground = c.quad != glm::vec4(0.0f);
        if (ground)
            folder.addLayer("Ground", 0.0f, 0.0f, {{0, 0}});
        folder.info().setHomePosition(glm::vec3(tile, tile, 150.0f), glm::vec3(tile, tile + 0.01f, 0.0f));
        ASSERT_TRUE(folder.writeDescription());
        ASSERT_TRUE(folder.writeHeightField(65, 1.0f, 0.0f));
        if (ground) {
            ASSERT_TRUE(folder.writeScene("Ground_0_0.sff",
                                          ScenarioFixture::Quad(c.quad.x, c.quad.y, c.quad.z, c.quad.w, 0.0f, kRed)));
        }
        create(folder.dir());
        manager->loadScenario();
        settle();
        EXPECT_EQ(ground ? 1u : 0u, groundList().count());
        EXPECT_EQ(c.chunksDrawn, parts().sceneManager().getTerrainList()->count());
        close();
        EXPECT_EQ(0u, leftInQueue);
    }
}

TEST_F(ScenarioManagerTest, ReduceCachesKeepsExactlyTheNearestTilesOfThisFrame)
{
    tiledScenario(4, 5, {"Buildings", "_LANDMARKS"});
    homeLookingDownFrom(17.3f, 13.1f);
    ASSERT_TRUE(scenario.writeDescription());
    ASSERT_TRUE(scenario.writeScene("tree.sff", ScenarioFixture::Quad(0, 0, 1, 1, 2, kRed)));
    createAndLoad();
    manager->addModel("tree.sff");
    settle();
    ASSERT_EQ(20u + 9u + 1u, parts().sceneCache().itemCount());

    manager->prepareDraw();
    manager->reduceCaches();
    // The nine nearest tiles of both layers; the other landmark tiles and the model were asked for
    // in the frame's first phase.
    EXPECT_EQ(9u + 9u, parts().sceneCache().itemCount());
    // What the list holds of evicted scenes is not drawn any more; drawing touches none of it.
    unsigned int drawable = 0;
    for (unsigned int i = 0; i < mainList().count(); ++i)
        drawable += mainList().get(i).drawable() ? 1u : 0u;
    EXPECT_EQ(9u + 9u, drawable);
    manager->drawMainPass();
    settle();
    EXPECT_EQ(20u + 9u + 1u, mainList().count());
}

TEST_F(ScenarioManagerTest, WithoutATileManagerTheFrameStopsBeforeTheAnimator)
{
    ASSERT_TRUE(scenario.writeDescription());
    createAndLoad();
    CountingAnimator animator;
    manager->setAnimator(&animator);
    frames(3);
    EXPECT_EQ(0, animator.updates);
    manager->setAnimator(nullptr);
}

TEST_F(ScenarioManagerTest, AnimatorAdvancesOncePerFrameWithATileManager)
{
    scenario.setTiling(10.0f, glm::vec2(0.0f), 1, 1);
    ASSERT_TRUE(scenario.writeDescription());
    createAndLoad();
    CountingAnimator animator;
    manager->setAnimator(&animator);
    frames(3);
    EXPECT_EQ(3, animator.updates);
    manager->setAnimator(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Placed models

TEST_F(ScenarioManagerTest, ModelSlotsAreReusedAndIndexesStayValid)
{
    create();
    EXPECT_EQ(0u, manager->addModel("a.sff"));
    EXPECT_EQ(1u, manager->addModel("b.sff"));
    EXPECT_EQ(2u, manager->addModel("c.sff"));
    manager->setModelPosition(2, 1.0, 2.0, 0.5f);

    // Removing the first keeps the others at their indexes.
    manager->removeModel(0);
    ASSERT_EQ(3u, manager->models().size());
    EXPECT_EQ("", manager->models()[0].name);
    EXPECT_EQ("b.sff", manager->models()[1].name);
    EXPECT_EQ("c.sff", manager->models()[2].name);
    expectVec3(glm::vec3(1, 2, 0), manager->models()[2].position);
    EXPECT_EQ(0.5f, manager->models()[2].angle);
    // The free slot is taken first.
    EXPECT_EQ(0u, manager->addModel("d.sff"));
    EXPECT_EQ("d.sff", manager->models()[0].name);
    // The last record goes away; an index without a record is ignored.
    manager->removeModel(2);
    EXPECT_EQ(2u, manager->models().size());
    manager->removeModel(9);
    manager->setModelPosition(9, 1.0, 2.0, 0.0f);
    EXPECT_EQ(2u, manager->models().size());
    EXPECT_EQ(2u, manager->addModel("e.sff"));
}

TEST_F(ScenarioManagerTest, ModelsStandOnTheTerrainAtTheirSceneOrGeographicPosition)
{
    struct Case {
        const char* what;
        const char* cs;
        float terrain; // NaN: no terrain
        double lat, lon;
        glm::vec3 expected; // NaN x: from the UTM conversion
    };
    const float none = std::nanf("");
    const Case cases[] = {
        // No coordinate system: the inputs are scene coordinates, on the plane z = 0.
        {"scene, no terrain", nullptr, none, 10.0, 20.0, {10, 20, 0}},
        // ... and on the terrain when there is one.
        {"scene, terrain", nullptr, 3.0f, 10.0, 20.0, {10, 20, 3}},
        // With a zone: UTM minus the origin.
        {"geographic", "UTM84-32N", none, 44.26, 9.0, {none, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScenarioFixture s;
        s.setTiling(10.0f, glm::vec2(0.0f), 1, 1);
        if (c.cs)
            s.info().setCS(c.cs);
        s.info().setOrigin(glm::vec3(500000.0f, 4900000.0f, 0.0f));
        ASSERT_TRUE(s.writeDescription());
        if (!std::isnan(c.terrain)) {
            ASSERT_TRUE(s.writeHeightField(5, 10.0f, c.terrain));
        }
        RecordingQueue q(s.dir(), log);
        ScenarioManager m(&q, nullptr, log);
        m.loadScenario();
        m.prepareDraw();
        const unsigned int index = m.addModel("tree.sff");
        m.setModelPosition(index, c.lat, c.lon, 1.5f);
        glm::vec3 expected = c.expected;
        if (std::isnan(expected.x)) {
            double easting = 0.0, northing = 0.0;
            CsMapper::ToUTM(c.lat, c.lon, 32, easting, northing);
            expected = glm::vec3(static_cast<float>(easting - 500000.0), static_cast<float>(northing - 4900000.0), 0);
        }
        expectVec3(expected, m.models()[index].position, 1e-2f);
        EXPECT_EQ(1.5f, m.models()[index].angle);
    }
}

TEST_F(ScenarioManagerTest, PlacedModelsAreDrawnWhereTheyStandAndRemovedOnesNotAtAll)
{
    scenario.setTiling(10.0f, glm::vec2(0.0f), 1, 1);
    ASSERT_TRUE(scenario.writeDescription());
    ASSERT_TRUE(scenario.writeScene("tree.sff", ScenarioFixture::Quad(0, 0, 1, 1, 0, kRed)));
    createAndLoad();
    frame();
    const float angle = glm::half_pi<float>();
    manager->setModelPosition(manager->addModel("tree.sff"), 3.0, 4.0, angle);
    manager->setModelPosition(manager->addModel("tree.sff"), -6.0, 2.0, 0.0f);
    settle();
    ASSERT_EQ(2u, mainList().count());
    std::vector<glm::vec3> origins, xAxes;
    for (unsigned int i = 0; i < 2; ++i) {
        origins.push_back(origin(mainList().get(i)));
        xAxes.push_back(glm::vec3(mainList().get(i).model * glm::vec4(1, 0, 0, 1)));
    }
    // Translated to the position, turned about z: model x points along scene y at 90 degrees.
    const bool firstIsTurned = std::fabs(origins[0].x - 3.0f) < 1e-4f;
    const unsigned int turned = firstIsTurned ? 0 : 1;
    expectVec3(glm::vec3(3, 4, 0), origins[turned]);
    expectVec3(glm::vec3(3, 5, 0), xAxes[turned]);
    expectVec3(glm::vec3(-6, 2, 0), origins[1 - turned]);

    manager->removeModel(0);
    frame();
    ASSERT_EQ(1u, mainList().count());
    expectVec3(glm::vec3(-6, 2, 0), origin(mainList().get(0)));
    EXPECT_FALSE(log.has("Unknown scene resource type.")) << "a free slot asks for no scene";
}

// ---------------------------------------------------------------------------------------------
// Watermarks

// docs/formats/scenario-json.md, "watermarks" (the layout).
TEST_F(ScenarioManagerTest, WatermarksKeepTheirProportionsOnTheViewport)
{
    struct Case {
        const char* what;
        WatermarkInfoEnums::Anchor anchor;
        glm::vec2 original;
        float width, height, left, bottom;
    };
    const float h = 0.2f / 2.0f * (800.0f / 600.0f); // 0.2 wide, 2:1 image, 4:3 viewport
    const Case cases[] = {
        // Top left: offsets from the top-left corner.
        {"top left", WatermarkInfoEnums::TopLeft, {200, 100}, 0.2f, h, 0.01f, 1.0f - h - 0.02f},
        // Bottom right: offsets from the bottom-right corner.
        {"bottom right", WatermarkInfoEnums::BottomRight, {200, 100}, 0.2f, h, 1.0f - 0.2f - 0.01f, 0.02f},
        // Centre: offsets from the middle.
        {"centre", WatermarkInfoEnums::MiddleCenter, {200, 100}, 0.2f, h, 0.01f + 0.4f, (1.0f - h) / 2.0f - 0.02f},
        // Top centre and middle right mix rows and columns.
        {"top centre", WatermarkInfoEnums::TopCenter, {200, 100}, 0.2f, h, 0.41f, 1.0f - h - 0.02f},
        {"middle right", WatermarkInfoEnums::MiddleRight, {200, 100}, 0.2f, h, 0.79f, (1.0f - h) / 2.0f - 0.02f},
        // An anchor outside 0 to 8 is laid out as top left.
        {"anchor 42", static_cast<WatermarkInfoEnums::Anchor>(42), {200, 100}, 0.2f, h, 0.01f, 1.0f - h - 0.02f},
        // No usable original size: a square image.
        {"no original size", WatermarkInfoEnums::BottomLeft, {0, 100}, 0.2f, 0.2f * 800.0f / 600.0f, 0.01f, 0.02f},
    };
    scenario.setTiling(10.0f, glm::vec2(0.0f), 1, 1);
    for (const Case& c : cases)
        scenario.info().setWatermark(Watermark(c.what, true, c.what, c.anchor, 0.75f, glm::vec2(0.2f, 0.9f),
                                               glm::vec2(0.01f, 0.02f), c.original));
    // Inactive watermarks are not laid out at all.
    scenario.info().setWatermark(Watermark("off", false, "off", WatermarkInfoEnums::TopLeft, 1.0f, glm::vec2(0.2f),
                                           glm::vec2(0.0f), glm::vec2(1.0f)));
    ASSERT_TRUE(scenario.writeDescription());
    createAndLoad();
    manager->setViewportSize(800, 600);
    manager->prepareDraw();

    const std::size_t count = sizeof(cases) / sizeof(cases[0]);
    ASSERT_EQ(count, manager->watermarkSprites().size());
    EXPECT_EQ(count, parts().sceneManager().getWatermarkRenderer()->count());
    EXPECT_TRUE(manager->drawWatermarks());
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(cases[i].what);
        const Sprite& sprite = manager->watermarkSprites()[i];
        EXPECT_NEAR(cases[i].width, sprite.width, 1e-5f);
        EXPECT_NEAR(cases[i].height, sprite.height, 1e-5f);
        EXPECT_NEAR(cases[i].left, sprite.left, 1e-5f);
        EXPECT_NEAR(cases[i].bottom, sprite.bottom, 1e-5f);
        EXPECT_EQ(0.75f, sprite.opacity);
        ASSERT_NE(nullptr, sprite.texture);
        EXPECT_EQ(std::string(cases[i].what) + ".dds", sprite.texture->id());
        EXPECT_EQ(Cache::Pinned, sprite.texture->getReqFrame());
    }
}

TEST_F(ScenarioManagerTest, WatermarkSettingsFollowTheDescription)
{
    scenario.info().setWatermarkVisibilityOverride(true);
    ASSERT_TRUE(scenario.writeDescription());
    create();
    manager->setDrawWatermarks(false);
    EXPECT_FALSE(manager->canUpdateWatermarkSettings());
    manager->loadScenario();
    frame();
    // Loading a description switches the watermarks on.
    EXPECT_TRUE(manager->drawWatermarks());
    EXPECT_TRUE(manager->canUpdateWatermarkSettings());
}

// ---------------------------------------------------------------------------------------------
// Picking

TEST_F(ScenarioManagerTest, PickingSelectsAFeatureAndPickingItAgainClearsTheSelection)
{
    const FeatureInfo feature(3, 17);
    scenario.setTiling(10.0f, glm::vec2(0.0f), 1, 1);
    scenario.addLayer("_POIS", 0.0f, 1.0f);
    scenario.info().setHomePosition(glm::vec3(5, 4, 30), glm::vec3(5, 5, 0));
    ASSERT_TRUE(scenario.writeDescription());
    ASSERT_TRUE(scenario.writeTile("_POIS", 0, 0, 0.5f, kRed, feature));
    Annotation label;
    label.feature = feature;
    label.position = glm::vec3(5, 5, 0.5f);
    label.content = "Tower";
    label.proximity = 0.0f; // shown and highlighted only while selected
    ASSERT_TRUE(scenario.writeAnnotations("_POIS_0_0.json", {label}));
    createAndLoad();
    settle();
    const FeatureInfo none;

    // A click on the tile selects its feature; the next frame highlights it.
    FeatureInfo picked;
    manager->pickAt(128, 128, 256, 256, picked);
    EXPECT_EQ(feature, picked);
    frame();
    EXPECT_EQ(feature, parts().sceneManager().highlighted());

    // The same click again, while it is highlighted, clears the selection.
    picked = none;
    manager->pickAt(128, 128, 256, 256, picked);
    EXPECT_EQ(feature, picked);
    frame();
    EXPECT_EQ(none, parts().sceneManager().highlighted());

    // Select again, then click on empty space: nothing is selected.
    manager->pickAt(128, 128, 256, 256, picked);
    frame();
    ASSERT_EQ(feature, parts().sceneManager().highlighted());
    picked = none;
    manager->pickAt(2, 2, 256, 256, picked);
    EXPECT_EQ(none, picked);
    frame();
    EXPECT_EQ(none, parts().sceneManager().highlighted());
}

// ---------------------------------------------------------------------------------------------
// Geo-referencing

TEST_F(ScenarioManagerTest, WithoutACoordinateSystemGeographicCallsChangeNothing)
{
    scenario.setTiling(10.0f, glm::vec2(0.0f), 1, 1);
    ASSERT_TRUE(scenario.writeDescription());
    createAndLoad();
    frame();
    double x = 7.0, y = 8.0;
    manager->latLon2scene(45.0, 9.0, x, y);
    EXPECT_EQ(7.0, x);
    EXPECT_EQ(8.0, y);
    float fx = 0.0f, fy = 0.0f;
    manager->latLon2scene(45.0, 9.0, fx, fy);
    EXPECT_EQ(45.0f, fx);
    EXPECT_EQ(9.0f, fy);
    const glm::vec3 eye = manager->camera()->getEye();
    manager->setCameraPositionLL(45.0, 9.0, 100.0);
    expectVec3(eye, manager->camera()->getEye(), 0.0f);
    // The values passed in are checked.
    double lat = 45.0, lon = 9.0;
    EXPECT_TRUE(manager->scene2latLon(lat, lon, 1.0, 2.0));
    lat = 91.0;
    EXPECT_FALSE(manager->scene2latLon(lat, lon, 1.0, 2.0));
}

TEST_F(ScenarioManagerTest, GeographicCoordinatesGoThroughTheZoneAndTheOrigin)
{
    scenario.setTiling(10.0f, glm::vec2(0.0f), 1, 1);
    scenario.info().setCS("UTM84-32N");
    scenario.info().setOrigin(glm::vec3(500000.0f, 4900000.0f, 0.0f));
    ASSERT_TRUE(scenario.writeDescription());
    createAndLoad();
    frame();

    double easting = 0.0, northing = 0.0;
    CsMapper::ToUTM(44.26, 9.1, 32, easting, northing);
    double x = 0.0, y = 0.0;
    manager->latLon2scene(44.26, 9.1, x, y);
    EXPECT_DOUBLE_EQ(easting - 500000.0, x);
    EXPECT_DOUBLE_EQ(northing - 4900000.0, y);
    float fx = 0.0f, fy = 0.0f;
    manager->latLon2scene(44.26, 9.1, fx, fy);
    EXPECT_EQ(static_cast<float>(x), fx);
    EXPECT_EQ(static_cast<float>(y), fy);

    // Back again.
    double lat = 0.0, lon = 0.0;
    EXPECT_TRUE(manager->scene2latLon(lat, lon, x, y));
    EXPECT_NEAR(44.26, lat, 1e-6);
    EXPECT_NEAR(9.1, lon, 1e-6);

    // The eye goes there at scene height 250; the look-at stays.
    const glm::vec3 lookAt = manager->camera()->getLookAt();
    manager->setCameraPositionLL(44.26, 9.1, 250.0);
    expectVec3(glm::vec3(static_cast<float>(x), static_cast<float>(y), 250.0f), manager->camera()->getEye(), 0.01f);
    expectVec3(lookAt, manager->camera()->getLookAt(), 0.0f);

    // Far outside the zone the answer depends only on the result lying in range.
    EXPECT_TRUE(manager->scene2latLon(lat, lon, 3000000.0, 0.0));
    EXPECT_TRUE(lat >= -90.0 && lat <= 90.0 && lon >= -180.0 && lon <= 180.0);
}

// ---------------------------------------------------------------------------------------------
// A whole scenario from files to pixels

TEST_F(ScenarioManagerTest, LoadsAScenarioFromFilesAndDrawsTerrainTilesSkyAndWatermark)
{
    // 4 x 4 tiles of 10 on flat terrain. Ground only on the two left tiles of the first row, a
    // raised green roof on tile (1, 2); the rest of the ground is the yellow terrain.
    scenario.setTiling(10.0f, glm::vec2(0.0f), 4, 4);
    scenario.addLayer("Ground", 0.0f, 0.0f, {{0, 0}, {0, 1}});
    scenario.addLayer("Buildings", 0.0f, 5.0f, {{1, 2}});
    scenario.info().setHomePosition(glm::vec3(20, -30, 15), glm::vec3(20, 20, 0));
    scenario.info().setWatermark(Watermark("logo", true, "images/logo", WatermarkInfoEnums::BottomRight, 1.0f,
                                           glm::vec2(0.25f, 0.25f), glm::vec2(0.0f), glm::vec2(4, 4)));
    scenario.setRevision("r1");
    ASSERT_TRUE(scenario.writeDescription());
    ASSERT_TRUE(scenario.writeHeightField(5, 10.0f, 0.0f));
    ASSERT_TRUE(scenario.writeTexture("lod.rgb.dds", Rgba{255, 255, 0, 255}));
    ASSERT_TRUE(scenario.writeTexture("sky/sky.rgb.dds", Rgba{255, 0, 255, 255}));
    ASSERT_TRUE(scenario.writeTexture("images/logo.dds", Rgba{0, 0, 255, 255}));
    ASSERT_TRUE(scenario.writeTile("Ground", 0, 0, 0.0f, kRed));
    ASSERT_TRUE(scenario.writeTile("Ground", 0, 1, 0.0f, kRed));
    ASSERT_TRUE(scenario.writeTile("Buildings", 1, 2, 5.0f, kGreen));
    createAndLoad();
    const int taken = settle();
    // Textures upload when first drawn, one per cache step.
    frames(5);
    EXPECT_LT(taken, 500);
    EXPECT_FALSE(manager->isIncomplete());
    EXPECT_EQ(2u, groundList().count());
    EXPECT_EQ(1u, mainList().count());

    using testing::GlTestContext;
    // Ground tile (unlit red) over the terrain near the camera.
    const glm::ivec2 ground = pixelOf(glm::vec3(10, 5, 0));
    EXPECT_TRUE(testing::near(Rgba{255, 0, 0, 255}, GlTestContext::readPixel(ground.x, ground.y), 2))
        << GlTestContext::readPixel(ground.x, ground.y);
    // The roof.
    const glm::ivec2 roof = pixelOf(glm::vec3(25, 15, 5));
    EXPECT_TRUE(testing::near(Rgba{0, 255, 0, 255}, GlTestContext::readPixel(roof.x, roof.y), 2))
        << GlTestContext::readPixel(roof.x, roof.y);
    // Terrain where no ground tile is: the yellow texture, lit from the eye.
    const glm::ivec2 terrain = pixelOf(glm::vec3(35, 5, 0));
    const Rgba t = GlTestContext::readPixel(terrain.x, terrain.y);
    EXPECT_GT(t.r, 120);
    EXPECT_NEAR(t.r, t.g, 2);
    EXPECT_LT(t.b, 10);
    // Sky above the horizon, at the top of the view.
    EXPECT_TRUE(testing::near(Rgba{255, 0, 255, 255}, GlTestContext::readPixel(128, 250), 2))
        << GlTestContext::readPixel(128, 250);
    // The watermark in the bottom-right corner.
    EXPECT_TRUE(testing::near(Rgba{0, 0, 255, 255}, GlTestContext::readPixel(250, 5), 2))
        << GlTestContext::readPixel(250, 5);
}

} // namespace
} // namespace tamov
