#pragma once

#include "vis/render/RenderItem.h"

#include <vector>

namespace tamov {

/// What one frame draws of one kind (models, ground tiles, terrain): render items by value, sorted
/// so that items sharing a texture follow each other. Main (render) thread only.
class RenderList {
public:
    RenderList() = default;

    /// Appends a copy.
    void add(const RenderItem& item);
    /// Marks the items from index first on as belonging to layer.
    void setLayerFrom(unsigned int first, std::int16_t layer);
    /// Ascending by (texture identity, colour r, g, b, a, mesh identity); not stable.
    void sort();
    /// Empties the items and clears the incomplete flag.
    void clear();
    unsigned int count() const { return static_cast<unsigned int>(m_items.size()); }
    /// Item by index; index must be below count().
    const RenderItem& get(unsigned int index) const { return m_items[index]; }
    /// Marks that some content of the frame is still loading.
    void flagIncomplete() { m_incomplete = true; }
    bool isIncomplete() const { return m_incomplete; }

private:
    std::vector<RenderItem> m_items;
    bool m_incomplete = false;
};

} // namespace tamov
