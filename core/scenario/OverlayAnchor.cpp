#include "core/scenario/OverlayAnchor.h"

namespace tamov {

AnchorSides sidesOf(WatermarkInfoEnums::Anchor anchor)
{
    // Rows of three from the top left; anything else lays out as the top left.
    const int index = anchor >= WatermarkInfoEnums::TopLeft && anchor <= WatermarkInfoEnums::BottomRight ? anchor : 0;
    return {static_cast<AnchorSide>(index % 3), static_cast<AnchorSide>(index / 3)};
}

AxisPlacement place(AnchorSide side, float position, float extent)
{
    switch (side) {
    case AnchorSide::Middle: return {position + (1.0f - extent) / 2.0f, (1.0f - extent) / 2.0f - position};
    case AnchorSide::End: return {1.0f - extent - position, position};
    case AnchorSide::Start: break;
    }
    return {position, 1.0f - extent - position};
}

} // namespace tamov
