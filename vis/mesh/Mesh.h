#pragma once

#include "vis/mesh/MeshPieces.h"
#include "vis/render/FeatureInfo.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace tamov {

/// Vertex attributes; the value is also the attribute location every shader binds.
enum VertexAttributes : int {
    Position = 0,       // 3 floats, "position"
    Normal = 1,         // 3 floats, "normal"
    PerVertexColor = 2, // 4 floats, "perVertexColor"
    Uv = 3,             // 2 floats, "uv"
};

/// A triangle mesh: filled on the CPU (per attribute plus optimize, or already interleaved), then
/// uploaded once into a GL vertex and index buffer; 32-bit indices become pieces of 16-bit ones
/// when the context in force (GlCapabilities::Current) has no GL_UNSIGNED_INT indices. Building may happen on any one thread at a time;
/// upload, setup and destruction of an uploaded mesh on the thread that owns the GL context.
class Mesh {
public:
    /// A run of consecutive index positions (or vertices, without indices) of one feature.
    struct Range {
        std::int32_t count = 0;
        FeatureInfo feature;
    };

private:
    // Resizing with it leaves new elements uninitialised: for arrays written in full right after.
    template <typename T>
    struct UninitializedAllocator : std::allocator<T> {
        template <typename U>
        struct rebind {
            using other = UninitializedAllocator<U>;
        };
        UninitializedAllocator() = default;
        template <typename U>
        UninitializedAllocator(const UninitializedAllocator<U>&) noexcept
        {
        }
        template <typename U>
        void construct(U* p) noexcept
        {
            ::new (static_cast<void*>(p)) U;
        }
        template <typename U, typename... Args>
        void construct(U* p, Args&&... args)
        {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    };

public:
    using FloatArray = std::vector<float, UninitializedAllocator<float>>;

    Mesh() = default;
    virtual ~Mesh();

    // Two meshes must never own the same GL buffers: a mesh moves, it does not copy.
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;
    Mesh(Mesh&& other) noexcept;
    Mesh& operator=(Mesh&& other) noexcept;

    /// Floats per vertex of attribute (0 for values that are no attribute).
    static int Components(int attribute);
    /// Floats per vertex of a vertex pattern (bit i set: attribute i present).
    static int VertexSize(std::uint8_t pattern);

    /// Positions set the vertex count; another attribute sets it only while there are no positions,
    /// and keeps no more values than there are positions.
    virtual void setVertexData(VertexAttributes attribute, int count, const float* data);
    virtual void setInterleavedVertexData(unsigned char pattern, int count, const float* data);
    /// Feature list entries per vertex; never changes the vertex count (IDs past the positions are
    /// dropped).
    void setLocalIDs(int count, const std::uint32_t* ids);
    virtual void setIndices(int triangles, const unsigned char* data);
    virtual void setIndices(int triangles, const unsigned short* data);
    virtual void setIndices(int triangles, const unsigned int* data);
    /// Interleaves, builds feature ranges from the local IDs (when features is not null) and narrows
    /// the indices. Triangles that name a vertex outside the mesh are dropped here.
    virtual void optimize(const std::vector<FeatureInfo>* features);
    /// Moves the interleaved vertices and the indices into GL buffers (GL thread only).
    virtual void upload();
    /// Binds the buffers and points attribute arrays 0 to 3 at them (GL thread only).
    void setup() const;
    /// Draws the triangles at index positions [first, first + count), which the caller has clamped
    /// to the mesh; set up and on the GPU with triangles (GL thread only).
    void drawTriangles(int first, int count) const;

    int getVtxCount() const { return m_vertexCount; }
    int getTriCount() const { return m_triCount; }
    std::uint8_t vertexPattern() const { return m_pattern; }
    bool hasVertexData(VertexAttributes attribute) const;
    int getVtxSize() const { return VertexSize(m_pattern); }
    GLenum getIndexType() const { return m_indexType; }
    /// Bytes per index of getIndexType(); 0 for a mesh without indices.
    unsigned int indexBytes() const;
    bool gpuResident() const { return m_vertexBuffer != 0; }
    const std::vector<Range>& ranges() const { return m_ranges; }
    /// Runs drawn with their own vertex window; empty unless 32-bit indices had to be split.
    const std::vector<MeshPieces::Piece>& pieces() const { return m_pieces; }
    /// Bytes of vertices and indices, whether they are still on the CPU or already on the GPU.
    std::size_t memSize() const;

    /// CPU copies, for tests and tools; empty once moved into GL buffers.
    const FloatArray& interleaved() const { return m_interleaved; }
    const std::vector<std::uint8_t>& indices8() const { return m_indices8; }
    const std::vector<std::uint16_t>& indices16() const { return m_indices16; }
    const std::vector<std::uint32_t>& indices32() const { return m_indices32; }
    const std::vector<std::uint32_t>& localIDs() const { return m_localIDs; }

private:
    void interleave();
    void dropTrianglesOutsideMesh();
    void buildRanges(const std::vector<FeatureInfo>& features);
    void narrowIndices();
    void dropAllVertices();
    void releaseBuffers();
    void splitIntoPieces();
    /// Points the enabled attribute arrays at the vertex buffer from vertex firstVertex on.
    void pointAttributes(std::int32_t firstVertex) const;

    std::int32_t m_vertexCount = 0;
    std::int32_t m_triCount = 0;
    std::uint8_t m_pattern = 0;
    std::vector<float> m_attributes[4];
    std::vector<std::uint32_t> m_localIDs;
    std::vector<Range> m_ranges;
    std::vector<MeshPieces::Piece> m_pieces;
    FloatArray m_interleaved;
    std::vector<std::uint32_t> m_indices32;
    std::vector<std::uint16_t> m_indices16;
    std::vector<std::uint8_t> m_indices8;
    GLenum m_indexType = 0;
    GLuint m_vertexBuffer = 0;
    GLuint m_indexBuffer = 0;
};

} // namespace tamov
