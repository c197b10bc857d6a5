#pragma once

#include "DemoWorld.h"

#include "core/scenario/ShowMotionManager.h"

#include <cstdint>

namespace tamov::demo {

/// Fading colours of the flights, packed 0xAARRGGBB: opaque black, and the fading renderer's own
/// neutral colour, which clears a fade (0 would leave the colour as it is).
constexpr std::uint32_t FadeBlack = 0xFF000000u;
constexpr std::uint32_t FadeClear = 0x01000000u;

/// The scenario's two camera flights: a city flight (approach to the town hall, then along the
/// river) and a landmarks tour (round the television tower, then the skyline). Each fades in from
/// black at its start and out to black at its end and carries captions that fade in and out at
/// several anchors. With autoplay the city flight plays by itself after loading.
ShowMotionManager MakeTour(const DemoWorld& world, bool autoplay);

} // namespace tamov::demo
