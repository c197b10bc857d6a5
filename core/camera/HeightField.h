#pragma once

#include <cstdio>
#include <iosfwd>
#include <vector>

#include <glm/vec3.hpp>

namespace tamov {

/// The terrain of a scenario: an n x n grid of heights starting at the scene origin, with a min/max
/// pyramid that lets ray casts skip whole blocks of terrain. Reads and writes the file "hf.grd".
/// Main thread only.
class HeightField {
public:
    /// Largest grid side accepted from a file or a constructor: keeps every height and pyramid
    /// index within 32 bits.
    static constexpr unsigned int MaxSize = 32768;
    /// Largest mesh side whose vertex indices fit 16 bits. Larger grids export a mesh of this side
    /// sampled from the grid.
    static constexpr unsigned int MaxMeshSize = 256;

    /// Empty: size 0, no heights.
    HeightField();
    /// n x n heights from data (x fastest), or zeros without data. n above MaxSize, a cell size
    /// that is not a positive finite number, or a failed allocation give an empty field.
    HeightField(unsigned int n, float cellSizeX, float cellSizeY, const float* data);

    void clear();

    bool valid() const { return m_size != 0; }
    unsigned int size() const { return m_size; }
    float cellSizeX() const { return m_cellSizeX; }
    float cellSizeY() const { return m_cellSizeY; }

    /// Height of grid point (x, y), indices clamped into the grid; 0 for an empty field.
    float queryCell(unsigned int x, unsigned int y) const;
    /// Bilinearly interpolated height at scene position (x, y); edge heights outside the grid.
    float query(float x, float y) const;

    /// Copies width x height values (rows of width floats, the last row first when flip) to the
    /// grid at (x0, y0), cutting what lies beyond the grid. Call rebuildQuadTree afterwards.
    void setArea(unsigned int x0, unsigned int y0, unsigned int width, unsigned int height, const float* data,
                 bool flip);
    void rebuildQuadTree();

    /// The nearest point at or ahead of origin where the half-line along dir meets the terrain
    /// surface. dir need not be normalised. hit is written only when the result is true.
    bool rayIntersect(const glm::vec3& origin, const glm::vec3& dir, glm::vec3& hit) const;

    /// Readers of "hf.grd". On failure (wrong version, bad header, data shorter than the header
    /// announces, non-finite values) the field is left empty and false is returned.
    bool fromFile(const char* path);
    bool fromStream(std::istream& in);
    bool fromBuffer(const char* data, unsigned int size);
    /// Writers of "hf.grd"; false for an empty field, a file that cannot be opened or a short
    /// write. The wide path is converted to UTF-8, the narrow encoding of the target platforms.
    bool toFile(const char* path) const;
    bool toFile(const wchar_t* path) const;

    /// Terrain mesh: interleaved position, normal, uv (8 floats a vertex) and 16-bit triangle
    /// indices. The caller provides buffers of meshVtxBufSize floats and meshIdxBufSize indices.
    unsigned int meshVtxCount() const;
    unsigned int meshTriCount() const;
    unsigned int meshVtxBufSize() const;
    unsigned int meshIdxBufSize() const;
    void meshVtxBuf(float* out) const;
    void meshIdxBuf(unsigned short* out) const;

protected:
    /// A ray prepared for the ray-slope box overlap test of Eisemann, Grosch, Müller and Magnor
    /// (2007): unit direction, reciprocals, sign class, slopes and intercepts. The slopes and
    /// intercepts are double: a near-vertical ray has slopes in the millions, and float
    /// intercepts would then be off by metres.
    struct Ray {
        glm::vec3 origin;
        glm::vec3 dir;
        double ii, ij, ik;
        /// (sx + 1) * 9 + (sy + 1) * 3 + (sz + 1) with s the sign (-1, 0, 1) of each component;
        /// 13, the zero direction, never occurs.
        int classification;
        double ibyj, jbyi, kbyj, jbyk, ibyk, kbyi;
        double c_xy, c_xz, c_yx, c_yz, c_zx, c_zy;
    };

    /// Prepares r for a ray from origin along dir (any length); false for a zero, infinite or NaN
    /// direction or origin.
    static bool makeRay(const glm::vec3& origin, const glm::vec3& dir, Ray& r);

    unsigned int maxLevel() const;
    unsigned int sizeOfLevel(unsigned int level) const { return m_size >> level; }
    float cellSizeXOfLevel(unsigned int level) const;
    float cellSizeYOfLevel(unsigned int level) const;
    unsigned int cellOffset(unsigned int x, unsigned int y, unsigned int level) const;
    unsigned int sizeOfTree() const;
    void cellBox(unsigned int x, unsigned int y, unsigned int level, glm::vec3& min, glm::vec3& max) const;
    bool rayIntersectCell(const Ray& r, unsigned int x, unsigned int y, unsigned int level) const;
    bool rayIntersectTree(unsigned int x, unsigned int y, unsigned int level, const Ray& r, glm::vec3& hit) const;
    bool toFile(std::FILE* file) const;

private:
    bool rayIntersectLeaf(unsigned int x, unsigned int y, const Ray& r, glm::vec3& hit) const;
    void setSize(unsigned int n, float cellSizeX, float cellSizeY);
    void adopt(unsigned int n, float cellSizeX, float cellSizeY, std::vector<float>&& heights,
               std::vector<float>&& tree);
    unsigned int meshSide() const;
    unsigned int meshGridIndex(unsigned int k) const;

    unsigned int m_size = 0;
    float m_cellSizeX = 0.0f;
    float m_cellSizeY = 0.0f;
    std::vector<float> m_heights;
    /// Per cell and level a (min, max) pair, level after level.
    std::vector<float> m_tree;
    /// Offset of each level's first entry in the tree; levels 0 .. maxLevel.
    std::vector<unsigned int> m_levelStart;
};

} // namespace tamov
