#include "vis/mesh/Mesh.h"

#include "vis/render/GlCapabilities.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace tamov {

namespace {

constexpr int kAttributeCount = 4;
constexpr int kComponents[kAttributeCount] = {3, 3, 4, 2};

template <typename T, typename A>
void freeVector(std::vector<T, A>& v)
{
    std::vector<T, A>().swap(v);
}

template <typename T>
void copyIndices(std::vector<T>& dst, int triangles, const T* data)
{
    if (triangles <= 0 || !data) {
        dst.clear();
        return;
    }
    dst.assign(data, data + static_cast<std::size_t>(triangles) * 3);
}

// Keeps the triangles whose three indices are below limit, in order; returns the indices kept.
template <typename T>
std::size_t keepTrianglesBelow(std::vector<T>& idx, std::uint32_t limit)
{
    const std::size_t whole = idx.size() / 3 * 3;
    idx.resize(whole);
    T highest = 0;
    for (std::size_t i = 0; i < whole; ++i)
        highest = std::max(highest, idx[i]); // vectorised: the usual case costs one quick pass
    if (highest < limit)
        return whole;
    std::size_t kept = 0;
    for (std::size_t t = 0; t < whole; t += 3) {
        const T a = idx[t], b = idx[t + 1], c = idx[t + 2];
        if (a >= limit || b >= limit || c >= limit)
            continue;
        idx[kept++] = a;
        idx[kept++] = b;
        idx[kept++] = c;
    }
    idx.resize(kept);
    return kept;
}

// Converts every index to T and returns the largest, so that one pass also checks them.
template <typename T>
std::uint32_t convertIndices(const std::vector<std::uint32_t>& src, std::vector<T>& dst)
{
    dst.resize(src.size());
    const std::uint32_t* in = src.data();
    T* out = dst.data();
    std::uint32_t highest = 0;
    for (std::size_t i = 0; i < src.size(); ++i) {
        highest = std::max(highest, in[i]);
        out[i] = static_cast<T>(in[i]);
    }
    return highest;
}

struct RangeInput {
    const std::uint32_t* ids;
    std::size_t idCount;
    const std::vector<FeatureInfo>& features;
};

// Appends one range per run of equal feature entries over the drawn positions: idx[0..positions)
// or, with idx null, the vertices 0..positions. IDs past the feature list (or vertices without an
// ID) still get a range, of no feature, so that the ranges keep covering every position in order.
template <typename T>
void appendRanges(std::vector<Mesh::Range>& ranges, const RangeInput& in, const T* idx, std::size_t positions)
{
    constexpr std::uint32_t kUnknown = std::numeric_limits<std::uint32_t>::max();
    const std::size_t featureCount = in.features.size();
    auto entryOf = [&](std::size_t vertex) {
        if (vertex >= in.idCount)
            return kUnknown;
        const std::uint32_t id = in.ids[vertex];
        return id < featureCount ? id : kUnknown;
    };
    const FeatureInfo none;
    auto append = [&](std::uint32_t id, std::size_t count) {
        const FeatureInfo& f = id != kUnknown ? in.features[id] : none;
        ranges.emplace_back();
        Mesh::Range& r = ranges.back();
        r.count = static_cast<std::int32_t>(count);
        r.feature.classID = f.classID;
        r.feature.featureID = f.featureID;
    };
    if (positions == 0)
        return;
    std::uint32_t current = entryOf(idx ? idx[0] : 0);
    std::size_t runStart = 0;
    for (std::size_t p = 1; p < positions; ++p) {
        const std::uint32_t id = entryOf(idx ? idx[p] : p);
        if (id != current) {
            append(current, p - runStart);
            current = id;
            runStart = p;
        }
    }
    append(current, positions - runStart);
}

} // namespace

int Mesh::Components(int attribute)
{
    return attribute >= 0 && attribute < kAttributeCount ? kComponents[attribute] : 0;
}

int Mesh::VertexSize(std::uint8_t pattern)
{
    int size = 0;
    for (int i = 0; i < kAttributeCount; ++i)
        if (pattern & (1u << i))
            size += kComponents[i];
    return size;
}

Mesh::~Mesh()
{
    releaseBuffers();
}

Mesh::Mesh(Mesh&& other) noexcept
{
    *this = std::move(other);
}

Mesh& Mesh::operator=(Mesh&& other) noexcept
{
    if (this == &other)
        return *this;
    releaseBuffers();
    m_vertexCount = other.m_vertexCount;
    m_triCount = other.m_triCount;
    m_pattern = other.m_pattern;
    for (int i = 0; i < kAttributeCount; ++i)
        m_attributes[i] = std::move(other.m_attributes[i]);
    m_localIDs = std::move(other.m_localIDs);
    m_ranges = std::move(other.m_ranges);
    m_pieces = std::move(other.m_pieces);
    m_interleaved = std::move(other.m_interleaved);
    m_indices32 = std::move(other.m_indices32);
    m_indices16 = std::move(other.m_indices16);
    m_indices8 = std::move(other.m_indices8);
    m_indexType = other.m_indexType;
    m_vertexBuffer = std::exchange(other.m_vertexBuffer, 0u);
    m_indexBuffer = std::exchange(other.m_indexBuffer, 0u);
    other.m_vertexCount = 0;
    other.m_triCount = 0;
    other.m_pattern = 0;
    other.m_indexType = 0;
    return *this;
}

void Mesh::releaseBuffers()
{
    // Meshes that never reached the GPU may die on a thread without a GL context: no GL call then.
    if (m_indexBuffer)
        glDeleteBuffers(1, &m_indexBuffer);
    if (m_vertexBuffer)
        glDeleteBuffers(1, &m_vertexBuffer);
    m_indexBuffer = 0;
    m_vertexBuffer = 0;
}

void Mesh::setVertexData(VertexAttributes attribute, int count, const float* data)
{
    const int components = Components(attribute);
    if (components == 0)
        return;
    if (count < 0 || !data)
        count = 0;
    // The positions decide how many vertices there are; another attribute sets the count only
    // while no positions arrived, so that a long normal or colour array cannot make vertices
    // (and their memory) out of nothing. Values past the positions are not kept.
    const bool hasPositions = (m_pattern & (1u << Position)) != 0;
    if (attribute == Position || !hasPositions)
        m_vertexCount = count;
    else
        count = std::min(count, m_vertexCount);
    m_pattern |= static_cast<std::uint8_t>(1u << attribute);
    m_attributes[attribute].assign(data, data + static_cast<std::size_t>(count) * components);
}

void Mesh::setInterleavedVertexData(unsigned char pattern, int count, const float* data)
{
    pattern &= (1u << kAttributeCount) - 1;
    if (count < 0 || !data)
        count = 0;
    m_pattern = pattern;
    m_vertexCount = count;
    m_interleaved.assign(data, data + static_cast<std::size_t>(count) * VertexSize(pattern));
}

void Mesh::setLocalIDs(int count, const std::uint32_t* ids)
{
    if (count < 0 || !ids)
        count = 0;
    // IDs label vertices, they make none: the vertex count stays what the positions gave, and IDs
    // past those vertices would label nothing.
    if (m_pattern & (1u << Position))
        count = std::min(count, m_vertexCount);
    m_localIDs.assign(ids, ids + count);
}

void Mesh::setIndices(int triangles, const unsigned char* data)
{
    copyIndices(m_indices8, triangles, data);
    m_triCount = static_cast<std::int32_t>(m_indices8.size() / 3);
    m_indexType = m_triCount ? GL_UNSIGNED_BYTE : 0;
}

void Mesh::setIndices(int triangles, const unsigned short* data)
{
    copyIndices(m_indices16, triangles, data);
    m_triCount = static_cast<std::int32_t>(m_indices16.size() / 3);
    m_indexType = m_triCount ? GL_UNSIGNED_SHORT : 0;
}

void Mesh::setIndices(int triangles, const unsigned int* data)
{
    copyIndices(m_indices32, triangles, data);
    m_triCount = static_cast<std::int32_t>(m_indices32.size() / 3);
    m_indexType = m_triCount ? GL_UNSIGNED_INT : 0;
}

bool Mesh::hasVertexData(VertexAttributes attribute) const
{
    return Components(attribute) != 0 && (m_pattern & (1u << attribute)) != 0;
}

unsigned int Mesh::indexBytes() const
{
    switch (m_indexType) {
    case GL_UNSIGNED_BYTE: return 1;
    case GL_UNSIGNED_SHORT: return 2;
    case GL_UNSIGNED_INT: return 4;
    default: return 0;
    }
}

std::size_t Mesh::memSize() const
{
    return static_cast<std::size_t>(m_vertexCount) * getVtxSize() * sizeof(float) +
           static_cast<std::size_t>(m_triCount) * 3 * indexBytes();
}

void Mesh::optimize(const std::vector<FeatureInfo>* features)
{
    interleave();
    if (!m_indices32.empty())
        narrowIndices();
    else
        dropTrianglesOutsideMesh();
    if (features && !m_localIDs.empty()) {
        buildRanges(*features);
        freeVector(m_localIDs);
    }
}

void Mesh::interleave()
{
    const std::size_t vertices = static_cast<std::size_t>(std::max(m_vertexCount, 0));
    const int stride = getVtxSize();
    bool perAttribute = false;
    for (const std::vector<float>& a : m_attributes)
        perAttribute |= !a.empty();
    if (!perAttribute) {
        // Already interleaved (or no data at all): keep what is there, sized to the vertex count.
        const std::size_t had = m_interleaved.size();
        m_interleaved.resize(vertices * stride);
        if (m_interleaved.size() > had)
            std::fill(m_interleaved.begin() + had, m_interleaved.end(), 0.0f);
        return;
    }
    m_interleaved.resize(vertices * stride); // uninitialised: every value is written below
    // Every present attribute keeps the offset setup() gives it, even when its array is missing
    // or shorter than the vertex count (the rest is zero).
    int offset = 0;
    for (int i = 0; i < kAttributeCount; ++i) {
        if (!(m_pattern & (1u << i)))
            continue;
        const int components = kComponents[i];
        const std::vector<float>& src = m_attributes[i];
        const std::size_t n = std::min(vertices, src.size() / components);
        const float* in = src.data();
        float* out = m_interleaved.data() + offset;
        switch (components) {
        case 2:
            for (std::size_t v = 0; v < n; ++v, in += 2, out += stride)
                std::memcpy(out, in, 2 * sizeof(float));
            break;
        case 3:
            for (std::size_t v = 0; v < n; ++v, in += 3, out += stride)
                std::memcpy(out, in, 3 * sizeof(float));
            break;
        default:
            for (std::size_t v = 0; v < n; ++v, in += 4, out += stride)
                std::memcpy(out, in, 4 * sizeof(float));
            break;
        }
        for (std::size_t v = n; v < vertices; ++v, out += stride)
            std::fill(out, out + components, 0.0f);
        offset += components;
    }
    for (std::vector<float>& a : m_attributes)
        freeVector(a);
}

void Mesh::dropTrianglesOutsideMesh()
{
    const std::uint32_t limit = static_cast<std::uint32_t>(std::max(m_vertexCount, 0));
    std::size_t kept = 0;
    switch (m_indexType) {
    case GL_UNSIGNED_BYTE: kept = keepTrianglesBelow(m_indices8, limit); break;
    case GL_UNSIGNED_SHORT: kept = keepTrianglesBelow(m_indices16, limit); break;
    case GL_UNSIGNED_INT: kept = keepTrianglesBelow(m_indices32, limit); break;
    default: return;
    }
    m_triCount = static_cast<std::int32_t>(kept / 3);
    if (m_triCount == 0)
        dropAllVertices();
}

void Mesh::buildRanges(const std::vector<FeatureInfo>& features)
{
    m_ranges.clear();
    const RangeInput in{m_localIDs.data(), m_localIDs.size(), features};
    // Ranges count what is drawn: index positions when there are triangles, else the vertices.
    switch (m_indexType) {
    case GL_UNSIGNED_BYTE: appendRanges(m_ranges, in, m_indices8.data(), m_indices8.size()); break;
    case GL_UNSIGNED_SHORT: appendRanges(m_ranges, in, m_indices16.data(), m_indices16.size()); break;
    case GL_UNSIGNED_INT: appendRanges(m_ranges, in, m_indices32.data(), m_indices32.size()); break;
    default:
        appendRanges(m_ranges, in, static_cast<const std::uint32_t*>(nullptr),
                     static_cast<std::size_t>(std::max(m_vertexCount, 0)));
        break;
    }
}

void Mesh::narrowIndices()
{
    // Converting and checking the indices share one pass; triangles naming a vertex outside the
    // mesh are dropped (rarely needed, so done as a second pass).
    const std::uint32_t limit = static_cast<std::uint32_t>(std::max(m_vertexCount, 0));
    m_indices32.resize(m_indices32.size() / 3 * 3);
    std::size_t count = 0;
    if (m_vertexCount <= 254) {
        if (convertIndices(m_indices32, m_indices8) >= limit) {
            keepTrianglesBelow(m_indices32, limit);
            convertIndices(m_indices32, m_indices8);
        }
        freeVector(m_indices32);
        m_indexType = GL_UNSIGNED_BYTE;
        count = m_indices8.size();
    } else if (m_vertexCount <= 0xFFFE) {
        if (convertIndices(m_indices32, m_indices16) >= limit) {
            keepTrianglesBelow(m_indices32, limit);
            convertIndices(m_indices32, m_indices16);
        }
        freeVector(m_indices32);
        m_indexType = GL_UNSIGNED_SHORT;
        count = m_indices16.size();
    } else {
        count = keepTrianglesBelow(m_indices32, limit);
        m_indexType = GL_UNSIGNED_INT;
    }
    m_triCount = static_cast<std::int32_t>(count / 3);
    if (m_triCount == 0)
        dropAllVertices();
}

void Mesh::dropAllVertices()
{
    // Indices were given and none is usable: without indices the mesh would be drawn as a plain
    // triangle list of its vertices, which nobody asked for. It draws nothing instead.
    m_indexType = 0;
    m_vertexCount = 0;
    freeVector(m_interleaved);
}

void Mesh::upload()
{
    if (m_vertexBuffer)
        return;
    // Drawing must never fetch a vertex past the buffer, whoever filled the mesh: the vertex count
    // is what the buffer holds, and every triangle lies within it.
    const int stride = getVtxSize();
    if (stride > 0) {
        const std::size_t held = m_interleaved.size() / stride;
        if (static_cast<std::size_t>(std::max(m_vertexCount, 0)) > held)
            m_vertexCount = static_cast<std::int32_t>(held);
    }
    dropTrianglesOutsideMesh();
    if (m_indexType == GL_UNSIGNED_INT && !GlCapabilities::Current().elementIndexUint)
        splitIntoPieces();
    glGenBuffers(1, &m_vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_interleaved.size() * sizeof(float)), m_interleaved.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    freeVector(m_interleaved);

    if (m_indexType == 0)
        return;
    const void* data = nullptr;
    std::size_t bytes = 0;
    switch (m_indexType) {
    case GL_UNSIGNED_BYTE:
        data = m_indices8.data();
        bytes = m_indices8.size();
        break;
    case GL_UNSIGNED_SHORT:
        data = m_indices16.data();
        bytes = m_indices16.size() * 2;
        break;
    default:
        data = m_indices32.data();
        bytes = m_indices32.size() * 4;
        break;
    }
    glGenBuffers(1, &m_indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    freeVector(m_indices8);
    freeVector(m_indices16);
    freeVector(m_indices32);
}

void Mesh::splitIntoPieces()
{
    std::vector<float> vertices;
    MeshPieces::Split(m_interleaved.data(), static_cast<std::size_t>(std::max(m_vertexCount, 0)),
                      static_cast<std::size_t>(getVtxSize()), m_indices32, vertices, m_indices16, m_pieces);
    m_interleaved.assign(vertices.begin(), vertices.end());
    m_vertexCount = static_cast<std::int32_t>(vertices.size() / std::max(getVtxSize(), 1));
    freeVector(m_indices32);
    m_indexType = GL_UNSIGNED_SHORT;
}

void Mesh::pointAttributes(std::int32_t firstVertex) const
{
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    const GLsizei stride = static_cast<GLsizei>(getVtxSize() * sizeof(float));
    std::size_t offset = static_cast<std::size_t>(std::max(firstVertex, 0)) * stride;
    for (GLuint i = 0; i < kAttributeCount; ++i) {
        if (m_pattern & (1u << i)) {
            glVertexAttribPointer(i, kComponents[i], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
            offset += kComponents[i] * sizeof(float);
        }
    }
}

void Mesh::setup() const
{
    // With no buffer bound, GL ES would take the offsets below as client memory addresses.
    if (!m_vertexBuffer) {
        for (GLuint i = 0; i < kAttributeCount; ++i)
            glDisableVertexAttribArray(i);
        return;
    }
    for (GLuint i = 0; i < kAttributeCount; ++i) {
        if (m_pattern & (1u << i))
            glEnableVertexAttribArray(i);
        else
            glDisableVertexAttribArray(i);
    }
    pointAttributes(0);
    if (m_triCount != 0)
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
}

void Mesh::drawTriangles(int first, int count) const
{
    const std::uintptr_t indexBytes = this->indexBytes();
    if (m_pieces.empty()) {
        glDrawElements(GL_TRIANGLES, count, m_indexType,
                       reinterpret_cast<const void*>(static_cast<std::uintptr_t>(first) * indexBytes));
        return;
    }
    const int end = first + count;
    for (const MeshPieces::Piece& piece : m_pieces) {
        const int from = std::max(first, piece.firstIndex);
        const int to = std::min(end, piece.firstIndex + piece.indexCount);
        if (from >= to)
            continue;
        pointAttributes(piece.firstVertex);
        glDrawElements(GL_TRIANGLES, to - from, GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(static_cast<std::uintptr_t>(from) * indexBytes));
    }
    // Back to what setup() left, for callers that draw again without it.
    pointAttributes(0);
}

} // namespace tamov
