#include "core/scenario/Layer.h"

#include "core/json/JsonNode.h"

#include <algorithm>

namespace tamov {

Layer::Layer(const char* name, unsigned int rows, unsigned int cols)
    : m_name(name ? name : ""), m_rows(rows), m_cols(cols)
{
    m_ranges.resize(2 * static_cast<size_t>(rows) * cols);
    for (size_t i = 0; i < m_ranges.size(); i += 2) {
        m_ranges[i] = 1.0f;
        m_ranges[i + 1] = -1.0f;
    }
}

void Layer::set(unsigned int row, unsigned int col, float lowest, float highest)
{
    if (row >= m_rows || col >= m_cols)
        return;
    const size_t i = 2 * (static_cast<size_t>(row) * m_cols + col);
    m_ranges[i] = lowest;
    m_ranges[i + 1] = highest;
}

bool Layer::get(unsigned int row, unsigned int col, float& lowest, float& highest) const
{
    if (row >= m_rows || col >= m_cols)
        return false;
    const size_t i = 2 * (static_cast<size_t>(row) * m_cols + col);
    // Written as a negation so that a NaN bound counts as no content.
    if (!(m_ranges[i + 1] >= m_ranges[i]))
        return false;
    lowest = m_ranges[i];
    highest = m_ranges[i + 1];
    return true;
}

void Layer::readFromNode(const JsonNode& node)
{
    if (!node.isArrayType())
        return;
    const size_t count = std::min<size_t>(m_ranges.size(), node.size());
    for (size_t j = 0; j < count; ++j) {
        const JsonNode& element = node[static_cast<unsigned int>(j)];
        if (element.isValid())
            m_ranges[j] = static_cast<float>(element);
    }
}

void Layer::writeToNode(JsonNode& node) const
{
    for (size_t j = 0; j < m_ranges.size(); ++j)
        node[static_cast<unsigned int>(j)] = m_ranges[j];
}

} // namespace tamov
