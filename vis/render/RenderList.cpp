#include "vis/render/RenderList.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace tamov {

namespace {

// Texture first so that items sharing one are adjacent and the material shader rebinds it rarely;
// std::less gives a total order over pointers, null included.
bool drawsBefore(const RenderItem& a, const RenderItem& b)
{
    if (a.texture.identity() != b.texture.identity())
        return std::less<const void*>()(a.texture.identity(), b.texture.identity());
    for (int c = 0; c < 4; ++c) {
        // A NaN from a broken file compares false both ways; left as it is, it would break the
        // strict weak order std::sort needs and scramble the items around it. NaNs go last.
        const bool nanA = std::isnan(a.color[c]);
        const bool nanB = std::isnan(b.color[c]);
        if (nanA || nanB) {
            if (nanA != nanB)
                return nanB;
            continue;
        }
        if (a.color[c] != b.color[c])
            return a.color[c] < b.color[c];
    }
    return std::less<const void*>()(a.mesh.identity(), b.mesh.identity());
}

} // namespace

void RenderList::add(const RenderItem& item)
{
    m_items.push_back(item);
}

void RenderList::sort()
{
    std::sort(m_items.begin(), m_items.end(), drawsBefore);
}

void RenderList::setLayerFrom(unsigned int first, std::int16_t layer)
{
    for (std::size_t i = first; i < m_items.size(); ++i)
        m_items[i].layer = layer;
}

void RenderList::clear()
{
    m_items.clear();
    m_incomplete = false;
}

} // namespace tamov
