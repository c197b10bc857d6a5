/*
 * Reads the arrived terrain bytes into the result's height field and, when they parse, builds its
 * mesh vertex buffer.
 */
#include "vis/scenario/HeightFieldHandler.h"

#include <cmath>

namespace tamov {

HeightFieldHandler::HeightFieldHandler(ResourceRequestQueue* queue) : ResultHandler(queue, "hf.grd")
{
}

void HeightFieldHandler::handle(const char* data, unsigned int size)
{
    HeightField& field = m_result.field;
    // Set before parsing, so a failed read still shows that the file arrived.
    m_result.read = true;
    if (!field.fromBuffer(data, size)) {
        m_messages.emplace_back("Failed to read height field.");
        return;
    }
    std::vector<float> vertices(field.meshVtxBufSize());
    field.meshVtxBuf(vertices.data());
    // The side of the square mesh: 4225 vertices give 65, and lround absorbs error in sqrt.
    m_result.meshSide = static_cast<unsigned int>(std::lround(std::sqrt(double(field.meshVtxCount()))));
    m_result.meshVertices = std::move(vertices);
}

} // namespace tamov
