// The page statements built from annotation files: any file, seen from near and far, with and
// without a selection, must give well-formed statements of bounded size and never more elements in
// the page than the limit. The input is an annotation file; its tile is served without a worker.
#include "core/base/Logger.h"
#include "core/camera/Camera.h"
#include "core/scenario/HtmlOverlay.h"
#include "core/scenario/OverlayLimits.h"
#include "vis/annotation/Annotation.h"
#include "vis/annotation/AnnotationCache.h"
#include "vis/annotation/AnnotationTile.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

using namespace tamov;

namespace {

// Statements are the content plus a bounded frame of markup and numbers.
constexpr std::size_t kMaxStatement = OverlayLimits::MaxContentBytes + 1024;

class CountingOverlay : public HtmlOverlay {
public:
    void appendHtml(const char* html) override
    {
        const std::string text = html;
        check(text);
        // Every element opens with its id: "<div id='annotation_".
        const std::string::size_type start = text.find("id='annotation_");
        if (start != 5)
            __builtin_trap();
        elements.insert(text.substr(start + 4, text.find('\'', start + 4) - start - 4));
        if (elements.size() > OverlayLimits::MaxAnnotationsShown)
            __builtin_trap();
    }
    void removeElement(const char* id) override { elements.erase(id); }
    void runScript(const char* script) override
    {
        const std::string text = script;
        check(text);
        const std::string prefix = "$('#", suffix = "').remove();";
        if (text.size() > prefix.size() + suffix.size() && text.compare(0, prefix.size(), prefix) == 0 &&
            text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
            elements.erase(text.substr(prefix.size(), text.size() - prefix.size() - suffix.size()));
    }
    float width() override { return 1280.0f; }
    float height() override { return 720.0f; }

    std::set<std::string> elements;

private:
    static void check(const std::string& statement)
    {
        if (statement.size() > kMaxStatement)
            __builtin_trap();
    }
};

// A tile whose annotations are the input's, there at once.
class InputTile : public AnnotationTile {
public:
    InputTile(const char* name, const std::vector<Annotation>& annotations)
        : AnnotationTile(name, nullptr, Logger::Standard())
    {
        m_annotations = annotations;
    }
};

class InputCache : public AnnotationCache {
public:
    InputCache(HtmlOverlay* overlay, const std::vector<Annotation>& annotations)
        : AnnotationCache(nullptr, overlay, Logger::Standard()), m_annotations(annotations)
    {
    }

protected:
    CachedItem* produce(const char* name) override { return new InputTile(name, m_annotations); }

private:
    const std::vector<Annotation>& m_annotations;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<Annotation> annotations;
    if (!Annotation::ReadFile(reinterpret_cast<const char*>(data), size, annotations))
        return 0;
    CountingOverlay page;
    InputCache cache(&page, annotations);
    const Camera cameras[] = {
        Camera(glm::vec3(0, 0, 10), glm::vec3(0, 100, 0), glm::vec3(0, 0, 1), 60, 16.0f / 9.0f, 1, 15000),
        Camera(glm::vec3(500, -2000, 300), glm::vec3(0, 0, 0), glm::vec3(0, 0, 1), 30, 1.0f, 0.5f, 1e7f),
        Camera(glm::vec3(1e30f, 0, 0), glm::vec3(0, 0, 0), glm::vec3(0, 0, 1), 90, 2.0f, 1, 1e38f),
    };
    for (int step = 0; step < 6; ++step) {
        const Camera& camera = cameras[step % 3];
        if (step == 3 && !annotations.empty())
            cache.select(annotations[annotations.size() / 2].feature);
        cache.beginFrame();
        cache.show("pois_0_0.json");
        cache.show("pois_0_1.json");
        cache.layout(&camera);
    }
    cache.removeAll();
    if (!page.elements.empty())
        __builtin_trap();
    return 0;
}
