/*
 * Defines the destructor and zero default offsets for left and top.
 */
#include "core/scenario/HtmlOverlay.h"

namespace tamov {

HtmlOverlay::~HtmlOverlay() = default;

float HtmlOverlay::left() const
{
    return 0.0f;
}

float HtmlOverlay::top() const
{
    return 0.0f;
}

} // namespace tamov
