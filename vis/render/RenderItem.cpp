/*
 * Classifies an item as opaque by its texture's alpha, otherwise by its colour's alpha.
 */
#include "vis/render/RenderItem.h"

#include "vis/texture/Texture.h"

namespace tamov {

bool RenderItem::isOpaque() const
{
    if (const Texture* t = texture.get())
        return !t->hasAlpha();
    return static_cast<double>(color.a) > 0.95;
}

} // namespace tamov
