#include "vis/render/RenderItem.h"

#include "vis/texture/Texture.h"

namespace tamov {

bool RenderItem::isOpaque() const
{
    if (texture)
        return !texture->hasAlpha();
    return static_cast<double>(color.a) > 0.95;
}

} // namespace tamov
