#pragma once

#include "core/scenario/WatermarkInfoEnums.h"

namespace tamov {

/// Where an anchor keeps an overlay (a watermark or a caption) along one axis of the view: at its
/// start (left, top), in its middle, or at its end (right, bottom).
enum class AnchorSide { Start = 0, Middle = 1, End = 2 };

struct AnchorSides {
    AnchorSide horizontal;
    AnchorSide vertical;
};

/// The sides of anchor; values outside 0 to 8 are TopLeft.
AnchorSides sidesOf(WatermarkInfoEnums::Anchor anchor);

/// An overlay's place along one axis, in fractions of the view: how far its start edge lies from
/// the view's start and its end edge from the view's end.
struct AxisPlacement {
    float start;
    float end;
};

/// The place of an overlay extent long, offset by position from its side: inwards from the start
/// or the end, towards the end from the middle.
AxisPlacement place(AnchorSide side, float position, float extent);

} // namespace tamov
