/*
 * Keeps placed models in reusable slots, where an empty name marks a hole and only removing the
 * last slot shrinks the vector.
 */
#include "vis/scenario/PlacedModels.h"

namespace tamov {

unsigned int PlacedModels::add(const char* name)
{
    // A null or empty name fills a slot that still counts as free.
    const char* text = name ? name : "";
    for (std::size_t i = 0; i < m_models.size(); ++i) {
        // First fit: with slots {a, "", c}, adding d returns 1.
        if (m_models[i].name.empty()) {
            m_models[i].name = text;
            return static_cast<unsigned int>(i);
        }
    }
    PlacedModel model;
    model.name = text;
    m_models.push_back(model);
    return static_cast<unsigned int>(m_models.size() - 1);
}

void PlacedModels::remove(unsigned int index)
{
    if (index >= m_models.size())
        return;
    // Only the tail is popped; removing 2 from {a, "", c} leaves the hole at 1 last.
    if (index + 1 == m_models.size())
        m_models.pop_back();
    else
        m_models[index].name.clear();
}

PlacedModel* PlacedModels::at(unsigned int index)
{
    return index < m_models.size() ? &m_models[index] : nullptr;
}

} // namespace tamov
