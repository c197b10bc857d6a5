#pragma once
// Shared by the annotation tests: a page that records the statements it is given, a logger that
// keeps the messages, and a cache on a processor over files held in memory.

#include "core/base/Logger.h"
#include "core/camera/Camera.h"
#include "core/scenario/HtmlOverlay.h"
#include "core/testing/CaptureLogger.h"
#include "vis/annotation/AnnotationCache.h"
#include "vis/resource/ResourceProcessor.h"
#include "vis/testing/MemoryQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tamov {

inline void PrintTo(const FeatureInfo& f, std::ostream* out)
{
    *out << "(" << f.classID << ", " << f.featureID << ")";
}

namespace testing {

/// Records every call as "append <html>", "remove <id>" or "script <statement>", and keeps the ids
/// of the annotation elements the page would hold after running them.
class RecordingOverlay : public HtmlOverlay {
public:
    void appendHtml(const char* html) override
    {
        const std::string text = html;
        calls.push_back("append " + text);
        const std::string::size_type start = text.find("id='");
        if (start != std::string::npos)
            elements.insert(text.substr(start + 4, text.find('\'', start + 4) - start - 4));
    }
    void removeElement(const char* id) override
    {
        calls.push_back(std::string("remove ") + id);
        elements.erase(id);
    }
    void runScript(const char* script) override
    {
        const std::string text = script;
        calls.push_back("script " + text);
        const std::string prefix = "$('#";
        const std::string suffix = "').remove();";
        if (text.compare(0, prefix.size(), prefix) == 0 && text.size() > prefix.size() + suffix.size() &&
            text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
            elements.erase(text.substr(prefix.size(), text.size() - prefix.size() - suffix.size()));
    }
    float width() override { return pageWidth; }
    float height() override { return pageHeight; }

    /// The calls since the last take.
    std::vector<std::string> take()
    {
        std::vector<std::string> taken;
        taken.swap(calls);
        return taken;
    }

    float pageWidth = 1000.0f;
    float pageHeight = 800.0f;
    std::vector<std::string> calls;
    std::set<std::string> elements;
};

/// One element of an "Annotations" array.
inline std::string annotationJson(int classId, long long featureId, float x, float y, float z,
                                  const std::string& content, float proximity)
{
    return "{\"ClassID\":" + std::to_string(classId) + ",\"FeatureID\":" + std::to_string(featureId) +
           ",\"Position\":[" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z) +
           "],\"Content\":\"" + content + "\",\"Proximity\":" + std::to_string(proximity) + "}";
}

inline std::string annotationFile(const std::vector<std::string>& records)
{
    std::string text = "{\"Annotations\":[";
    for (std::size_t i = 0; i < records.size(); ++i)
        text += (i ? "," : "") + records[i];
    return text + "]}";
}

inline std::vector<unsigned char> bytes(const std::string& text)
{
    return std::vector<unsigned char>(text.begin(), text.end());
}

/// An annotation cache on a processor over a memory queue, driven frame by frame as the scenario
/// manager drives it. The camera stands at the origin looking north (+y) with z up, so a point
/// (0, d, 0) lies straight ahead at distance d and in the middle of the view.
class AnnotationCacheTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        cache.reset(); // lets go of the resources before the processor deletes them
        processor.reset();
        EXPECT_EQ(0u, queue.requests()) << "every raw resource went back to the queue";
    }

    /// Requests the processor's pending work and waits until the worker has done all it can.
    void settle()
    {
        processor->sort();
        for (int i = 0; i < 10000 && processor->hasPendingWork(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            processor->sort();
        }
    }

    /// Adds the files and lets their tiles load, as the frames before they arrive would.
    void load(const std::vector<std::pair<std::string, std::string>>& files)
    {
        for (const auto& file : files)
            queue.addFile(file.first, bytes(file.second));
        cache->beginFrame();
        for (const auto& file : files)
            cache->show(file.first.c_str());
        settle();
    }

    /// One frame showing these tiles; returns the overlay calls it made.
    std::vector<std::string> frame(const std::vector<std::string>& tiles, const Camera& view)
    {
        cache->beginFrame();
        for (const std::string& tile : tiles)
            cache->show(tile.c_str());
        cache->layout(&view);
        return page.take();
    }
    std::vector<std::string> frame(const std::vector<std::string>& tiles) { return frame(tiles, camera); }

    MemoryQueue queue;
    CaptureLogger log;
    RecordingOverlay page;
    std::unique_ptr<ResourceProcessor> processor = std::make_unique<ResourceProcessor>(&queue, log);
    std::unique_ptr<AnnotationCache> cache = std::make_unique<AnnotationCache>(processor.get(), &page, log);
    Camera camera{glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f), 60.0f, 1.25f, 1.0f,
                  1000.0f};
};

} // namespace testing
} // namespace tamov
