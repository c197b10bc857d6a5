// Playing any show-motion description under any sequence of page actions: seeking to any time
// (huge, negative, not a number), pausing, resuming, switching shot and sequence, attaching and
// detaching, with frames in between. Nothing may crash or overflow, and the page never holds more
// captions than the limit nor receives a statement beyond the content limit.
// Input: the "showMotion" array as JSON, a backslash and a non-backslash byte, then the actions.
#include "vis/scenario/ShowMotionAnimator.h"
#include "core/base/Logger.h"
#include "core/camera/Camera.h"
#include "core/json/JsonNode.h"
#include "core/scenario/HtmlOverlay.h"
#include "core/scenario/OverlayLimits.h"
#include "core/scenario/ShowMotionManager.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>

using namespace tamov;

namespace {

class CaptionPage : public HtmlOverlay {
public:
    void appendHtml(const char* html) override
    {
        const std::string text = html;
        check(text);
        const std::string::size_type start = text.find("id='sm_caption_");
        if (start == std::string::npos)
            __builtin_trap();
        shown.insert(text.substr(start + 4, text.find('\'', start + 4) - start - 4));
        if (shown.size() > OverlayLimits::MaxCaptionsShown)
            __builtin_trap();
    }
    void removeElement(const char* id) override { shown.erase(id); }
    void runScript(const char* script) override
    {
        check(script);
        if (std::string(script) == "$('.caption').remove();")
            shown.clear();
    }
    float width() override { return 1280.0f; }
    float height() override { return 720.0f; }

    std::set<std::string> shown;

private:
    static void check(const std::string& statement)
    {
        if (statement.size() > OverlayLimits::MaxContentBytes + 1024)
            __builtin_trap();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    std::istringstream text(in.ConsumeRandomLengthString(size));
    ShowMotionManager manager;
    manager.readFromNode(JsonNode::Read(text), 2, Logger::Standard());

    CaptionPage page;
    Camera camera;
    ShowMotionAnimator animator(&page, nullptr, manager.sequence(0), -1);
    animator.setCamera(&camera);
    animator.attach();
    for (int action = 0; action < 256 && in.remaining_bytes() > 0; ++action) {
        switch (in.ConsumeIntegralInRange(0, 7)) {
        case 0: animator.setCurrentTime(in.ConsumeFloatingPoint<float>()); break;
        case 1: animator.pause(); break;
        case 2: animator.resume(); break;
        case 3: animator.shotToPlay(in.ConsumeIntegral<int>()); break;
        case 4:
            animator.reset(manager.sequence(in.ConsumeIntegralInRange(0u, manager.sequences())),
                           in.ConsumeIntegral<int>());
            break;
        case 5:
            animator.detach();
            animator.attach();
            break;
        case 6: static_cast<void>(animator.currentTime()); break;
        default: break;
        }
        animator.update();
    }
    animator.detach();
    return 0;
}
