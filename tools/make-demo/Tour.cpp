/*
 * Builds the scenario's two camera flights as ShowMotionSequences and hands them to a
 * ShowMotionManager. Each shot comes from shot(), which samples a camera-placement function at
 * evenly spaced times, lifts the eye to at least 20 above the ground and stamps fade colours on
 * the first and last samples. The placements are lambdas that capture locals by reference, which
 * works because shot() calls them before it returns. In each sequence the first shot fades in, the
 * last fades out, and the captions are attached to the sequence.
 */
#include "Tour.h"

#include <glm/common.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <cmath>
#include <functional>

namespace tamov::demo {

namespace {

using Anchor = WatermarkInfoEnums::Anchor;

// Fade in over the first samples: the colour of a sample holds until the next one.
const std::uint32_t FadeIn[] = {FadeBlack, 0xC0000000u, 0x80000000u, 0x40000000u, FadeClear};
// FadeIn covers samples 0 to 4 of a fading-in shot and FadeOut covers samples count-5 to count-2;
// with 25 samples that is 20 to 23.
const std::uint32_t FadeOut[] = {0x40000000u, 0x80000000u, 0xC0000000u, FadeBlack};

float ease(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

// A shot of count samples; place(t, eye, lookAt) gives the camera at t from 0 to 1. The eye never
// comes closer than clearance to the ground.
ShowMotionShot shot(const DemoWorld& world, const char* label, const char* preview, float samplingRate, int count,
                    bool fadeIn, bool fadeOut, const std::function<void(float, glm::vec3&, glm::vec3&)>& place)
{
    ShowMotionShot s;
    s.label = label;
    s.keyFramePreview = preview;
    s.samplingRate = samplingRate;
    for (int k = 0; k < count; ++k) {
        CameraPosition p;
        // t runs from 0 at the first sample to 1 at the last; with 41 samples it steps by 0.025.
        place(static_cast<float>(k) / static_cast<float>(count - 1), p.eye, p.lookAt);
        p.eye.z = std::max(p.eye.z, world.ground(p.eye.x, p.eye.y) + 20.0f);
        p.up = glm::vec3(0.0f, 0.0f, 1.0f);
        // Without a fade-in, the first sample still carries FadeClear, so the shot opens with any
        // fade cleared.
        if (fadeIn && k < 5)
            p.fadingColor = FadeIn[k];
        else if (k == 0)
            p.fadingColor = FadeClear;
        // The last sample begins no segment: the fade-out ends on the one before it.
        if (fadeOut && k >= count - 5 && k < count - 1)
            p.fadingColor = FadeOut[k - (count - 5)];
        s.samples.push_back(p);
    }
    return s;
}

Caption caption(Anchor anchor, float opacity, glm::vec2 size, glm::vec2 position, double start, double duration,
                Caption::Transition in, double inTime, Caption::Transition out, double outTime, const char* html)
{
    return Caption(anchor, opacity, size, position, start, duration, in, inTime, out, outTime, html);
}

} // namespace

ShowMotionManager MakeTour(const DemoWorld& world, bool autoplay)
{
    const float e = world.extent();
    const glm::vec3 hall = world.townHallRoof();

    ShowMotionSequence city;
    city.label = "City flight";
    city.keyFramePreview = "previews/city_flight.bmp";
    city.isAutoPlay = autoplay;
    // Starts 150 back in x, 420 up and up to 1000 back in y, but not below y = 50 while the hall
    // is north of it: with the hall at y = 600 the start is at y = 50.
    const glm::vec3 approach = hall + glm::vec3(-150.0f, -std::min(1000.0f, hall.y - 50.0f), 420.0f);
    city.shots.push_back(shot(world, "Approach", "previews/approach.bmp", 0.25f, 41, true, false,
                              [&](float t, glm::vec3& eye, glm::vec3& lookAt) {
                                  eye = glm::mix(approach, world.homeEye(), ease(t));
                                  lookAt = hall;
                              }));
    // The river run spans 1000 in y around roadY, clamped to 100 inside the world; with roadY =
    // 300 and a large extent it runs from 100 to 700.
    const float y0 = std::clamp(world.roadY() - 600.0f, 100.0f, e - 100.0f);
    const float y1 = std::clamp(world.roadY() + 400.0f, 100.0f, e - 100.0f);
    city.shots.push_back(shot(world, "Along the river", "previews/river.bmp", 0.5f, 25, false, true,
                              [&](float t, glm::vec3& eye, glm::vec3& lookAt) {
                                  const float y = y0 + (y1 - y0) * t;
                                  // The eye keeps 70 off the river line in x and 45 above the
                                  // water, and looks 160 further along, 8 above the water there.
                                  eye = glm::vec3(world.riverX(y) - 70.0f, y, world.waterLevel(y) + 45.0f);
                                  const float ahead = y + 160.0f;
                                  lookAt = glm::vec3(world.riverX(ahead), ahead, world.waterLevel(ahead) + 8.0f);
                              }));
    // Caption times run inside each shot.
    city.captions = {
        caption(Anchor::TopCenter, 0.95f, {0.5f, 0.1f}, {0.0f, 0.05f}, 1.0, 5.0, Caption::Fade, 1.0, Caption::Fade, 1.0,
                "<div style='font-size:28px'><b>Welcome to the demo city</b></div>"),
        caption(Anchor::MiddleRight, 0.8f, {0.3f, 0.08f}, {0.03f, 0.0f}, 2.0, 3.0, Caption::Fade, 0.5, Caption::Fade,
                0.5, "The town hall ahead"),
        caption(Anchor::BottomLeft, 0.85f, {0.4f, 0.08f}, {0.04f, 0.06f}, 4.0, 5.0, Caption::Fade, 1.5, Caption::Fade,
                1.5, "<i>Old town, river valley and the stone bridge</i>"),
    };

    ShowMotionSequence tour;
    tour.label = "Landmarks";
    tour.keyFramePreview = "previews/landmarks.bmp";
    const Landmark& tv = world.landmarks()[0];
    const Landmark& tower = world.landmarks()[2];
    tour.shots.push_back(shot(world, "Television tower", "previews/tv_tower.bmp", 0.5f, 33, true, false,
                              [&](float t, glm::vec3& eye, glm::vec3& lookAt) {
                                  // A half orbit: the angle sweeps from 200 to 380 degrees at
                                  // radius 260 while the eye climbs from 140 to 190 above the
                                  // base.
                                  const float a = glm::radians(200.0f + 180.0f * t);
                                  eye = tv.base +
                                        glm::vec3(260.0f * std::cos(a), 260.0f * std::sin(a), 140.0f + 50.0f * t);
                                  lookAt = tv.base + glm::vec3(0.0f, 0.0f, 120.0f);
                              }));
    tour.shots.push_back(shot(world, "Skyline", "previews/skyline.bmp", 0.5f, 21, false, true,
                              [&](float t, glm::vec3& eye, glm::vec3& lookAt) {
                                  // The eye pulls back and up from the tower, eased so that it
                                  // starts and ends slowly.
                                  eye = tower.base + glm::mix(glm::vec3(-420.0f, -260.0f, 90.0f),
                                                              glm::vec3(-760.0f, -620.0f, 460.0f), ease(t));
                                  lookAt = tower.base + glm::vec3(0.0f, 0.0f, 95.0f);
                              }));
    tour.captions = {
        caption(Anchor::MiddleCenter, 0.9f, {0.45f, 0.1f}, {0.0f, 0.0f}, 0.5, 3.5, Caption::Fade, 1.0, Caption::Fade,
                1.0, "<div style='font-size:32px'><b>Landmarks</b></div>"),
        caption(Anchor::TopRight, 0.85f, {0.35f, 0.08f}, {0.03f, 0.05f}, 4.0, 6.0, Caption::Fade, 1.0, Caption::None,
                0.0, "Television tower, 210 m"),
        caption(Anchor::BottomRight, 0.85f, {0.4f, 0.08f}, {0.03f, 0.08f}, 2.0, 6.0, Caption::None, 0.0, Caption::Fade,
                2.0, "<span style='color:#ffe9a8'>Rivertower and the high-rise district</span>"),
    };

    ShowMotionManager manager;
    // Only the city sequence is marked for autoplay; it is added first and the tour second.
    manager.addSequence(city);
    manager.addSequence(tour);
    return manager;
}

} // namespace tamov::demo
