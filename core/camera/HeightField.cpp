#include "core/camera/HeightField.h"

#include "core/base/Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <istream>
#include <limits>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include <glm/geometric.hpp>

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
#error "hf.grd is little-endian and is read and written by copying; big-endian hosts need swapping"
#endif

namespace tamov {
namespace {

const std::uint32_t kFormatVersion = 1;
// Streams that cannot tell their length are read this many floats at a time, so a header that
// promises more data than arrives costs no more memory than what did arrive.
const std::size_t kChunkFloats = std::size_t(1) << 16;
// Direction components this small (of a unit vector) count as zero. The ray drifts by at most
// 1e-7 of its length, and the box test's slopes stay below 1e7 where double intercepts are exact
// to well under a millimetre.
const float kAxisEpsilon = 1e-7f;
// Determinants of the triangle test closer to zero than 2^-23 mean a ray parallel to the triangle.
const float kParallelDeterminant = 1.1920929e-7f;

std::uint64_t treeEntries(std::uint32_t n)
{
    std::uint64_t total = 0;
    for (std::uint32_t side = n; side != 0; side >>= 1)
        total += std::uint64_t(side) * side;
    return total;
}

bool validGeometry(std::uint32_t n, float cellSizeX, float cellSizeY)
{
    // A grid whose extent overflows a float has no box or triangle worth testing.
    return n != 0 && n <= HeightField::MaxSize && cellSizeX > 0.0f && cellSizeY > 0.0f &&
           std::isfinite(float(n) * cellSizeX) && std::isfinite(float(n) * cellSizeY);
}

bool allFinite(const std::vector<float>& values)
{
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

// Where the bytes of a height-field file come from.
class Source {
public:
    virtual ~Source() = default;
    virtual bool read(void* out, std::size_t bytes) = 0;
    // False when the source cannot tell how many bytes are left.
    virtual bool remaining(std::uint64_t& bytes) = 0;
};

class StreamSource : public Source {
public:
    explicit StreamSource(std::istream& in) : m_in(in) {}

    bool read(void* out, std::size_t bytes) override
    {
        m_in.read(static_cast<char*>(out), std::streamsize(bytes));
        return m_in.gcount() == std::streamsize(bytes);
    }

    bool remaining(std::uint64_t& bytes) override
    {
        const std::istream::pos_type here = m_in.tellg();
        if (here == std::istream::pos_type(-1))
            return false;
        m_in.seekg(0, std::ios::end);
        const std::istream::pos_type end = m_in.tellg();
        m_in.clear();
        m_in.seekg(here);
        if (end == std::istream::pos_type(-1) || !m_in)
            return false;
        const std::streamoff left = end - here;
        if (left < 0)
            return false;
        bytes = std::uint64_t(left);
        return true;
    }

private:
    std::istream& m_in;
};

class BufferSource : public Source {
public:
    BufferSource(const char* data, std::size_t size) : m_data(data), m_left(data ? size : 0) {}

    bool read(void* out, std::size_t bytes) override
    {
        if (bytes > m_left)
            return false;
        if (bytes != 0)
            std::memcpy(out, m_data, bytes);
        m_data += bytes;
        m_left -= bytes;
        return true;
    }

    bool remaining(std::uint64_t& bytes) override
    {
        bytes = m_left;
        return true;
    }

private:
    const char* m_data;
    std::size_t m_left;
};

bool readFloats(Source& source, std::vector<float>& out, std::size_t count, bool lengthKnown)
{
    if (lengthKnown) {
        out.resize(count);
        return source.read(out.data(), count * sizeof(float));
    }
    while (out.size() < count) {
        const std::size_t at = out.size();
        const std::size_t chunk = std::min(kChunkFloats, count - at);
        out.resize(at + chunk);
        if (!source.read(out.data() + at, chunk * sizeof(float)))
            return false;
    }
    return true;
}

struct Grid {
    std::uint32_t n = 0;
    float cellSizeX = 0.0f;
    float cellSizeY = 0.0f;
    std::vector<float> heights;
    std::vector<float> tree;
};

bool parse(Source& source, Grid& grid)
{
    std::uint32_t version = 0;
    if (!source.read(&version, 4) || version != kFormatVersion)
        return false;
    unsigned char header[12];
    if (!source.read(header, sizeof header))
        return false;
    std::memcpy(&grid.n, header, 4);
    std::memcpy(&grid.cellSizeX, header + 4, 4);
    std::memcpy(&grid.cellSizeY, header + 8, 4);
    if (!validGeometry(grid.n, grid.cellSizeX, grid.cellSizeY))
        return false;

    // Everything is checked against what the source holds before anything is allocated.
    const std::uint64_t heightCount = std::uint64_t(grid.n) * grid.n;
    const std::uint64_t treeCount = 2 * treeEntries(grid.n);
    const std::uint64_t bytes = (heightCount + treeCount) * sizeof(float);
    if (bytes > std::numeric_limits<std::size_t>::max() / 2)
        return false;
    std::uint64_t left = 0;
    const bool lengthKnown = source.remaining(left);
    if (lengthKnown && left < bytes)
        return false;
    try {
        if (!readFloats(source, grid.heights, std::size_t(heightCount), lengthKnown) ||
            !readFloats(source, grid.tree, std::size_t(treeCount), lengthKnown))
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return allFinite(grid.heights) && allFinite(grid.tree);
}

bool writeAll(std::FILE* file, const void* data, std::size_t bytes)
{
    return bytes == 0 || std::fwrite(data, 1, bytes, file) == bytes;
}

// Two-sided Möller-Trumbore. Hits behind the origin are no hits: the caller asks where the ray
// goes, not where its line went. Written so that NaN fails every test.
bool intersectTriangle(const glm::vec3& origin, const glm::vec3& dir, const glm::vec3& v0, const glm::vec3& v1,
                       const glm::vec3& v2, float& t)
{
    const glm::vec3 e1 = v1 - v0;
    const glm::vec3 e2 = v2 - v0;
    const glm::vec3 p = glm::cross(dir, e2);
    const float det = glm::dot(e1, p);
    if (!(det <= -kParallelDeterminant || det >= kParallelDeterminant))
        return false;
    const float inv = 1.0f / det;
    const glm::vec3 s = origin - v0;
    const float u = glm::dot(s, p) * inv;
    if (!(u >= 0.0f && u <= 1.0f))
        return false;
    const glm::vec3 q = glm::cross(s, e1);
    const float v = glm::dot(dir, q) * inv;
    if (!(v >= 0.0f && u + v <= 1.0f))
        return false;
    t = glm::dot(e2, q) * inv;
    return t >= 0.0f;
}

// Ray-slope box test of Eisemann et al., one instance per direction class. S is the sign of a
// direction component; a class with a zero component needs no slope on that axis.

// The origin lies beyond the slab [lo, hi] in the direction of travel (or outside it when the
// ray runs parallel to it): the ray never enters the slab.
template <int S>
bool pastSlab(double origin, double lo, double hi)
{
    if constexpr (S < 0)
        return origin < lo;
    else if constexpr (S > 0)
        return origin > hi;
    else
        return origin < lo || origin > hi;
}

// In the plane of axes a and b the ray's line b = slopeBA * a + cAB misses the rectangle: it
// leaves the a-slab before it enters the b-slab, or leaves the b-slab before it enters the a-slab.
template <int SA, int SB>
bool missesInPlane(double slopeBA, double cAB, double slopeAB, double cBA, double aLo, double aHi, double bLo,
                   double bHi)
{
    if constexpr (SA == 0 || SB == 0) {
        return false;
    } else {
        const double aExit = SA < 0 ? aLo : aHi;
        const double aEntry = SA < 0 ? aHi : aLo;
        const double bExit = SB < 0 ? bLo : bHi;
        const double bEntry = SB < 0 ? bHi : bLo;
        const double bAtAExit = slopeBA * aExit - bEntry + cAB;
        const double aAtBExit = slopeAB * bExit - aEntry + cBA;
        return (SB < 0 ? bAtAExit > 0 : bAtAExit < 0) || (SA < 0 ? aAtBExit > 0 : aAtBExit < 0);
    }
}

template <int SX, int SY, int SZ, class Ray>
bool slopeTest(const Ray& r, const glm::vec3& lo, const glm::vec3& hi)
{
    return !(pastSlab<SX>(r.origin.x, lo.x, hi.x) || pastSlab<SY>(r.origin.y, lo.y, hi.y) ||
             pastSlab<SZ>(r.origin.z, lo.z, hi.z) ||
             missesInPlane<SX, SY>(r.jbyi, r.c_xy, r.ibyj, r.c_yx, lo.x, hi.x, lo.y, hi.y) ||
             missesInPlane<SY, SZ>(r.kbyj, r.c_yz, r.jbyk, r.c_zy, lo.y, hi.y, lo.z, hi.z) ||
             missesInPlane<SX, SZ>(r.kbyi, r.c_xz, r.ibyk, r.c_zx, lo.x, hi.x, lo.z, hi.z));
}

template <class Ray>
using SlopeTest = bool (*)(const Ray&, const glm::vec3&, const glm::vec3&);

template <class Ray, std::size_t... Class>
const SlopeTest<Ray>* slopeTests(std::index_sequence<Class...>)
{
    static const SlopeTest<Ray> tests[] = {
        &slopeTest<int(Class / 9) - 1, int(Class / 3 % 3) - 1, int(Class % 3) - 1, Ray>...};
    return tests;
}

int signOf(float v)
{
    return v < 0.0f ? -1 : (v > 0.0f ? 1 : 0);
}

double reciprocal(float v)
{
    return v != 0.0f ? 1.0 / double(v) : 0.0;
}

} // namespace

HeightField::HeightField() = default;

HeightField::HeightField(unsigned int n, float cellSizeX, float cellSizeY, const float* data)
{
    if (!validGeometry(n, cellSizeX, cellSizeY))
        return;
    try {
        m_heights.assign(std::size_t(n) * n, 0.0f);
        if (data)
            std::copy(data, data + m_heights.size(), m_heights.begin());
        setSize(n, cellSizeX, cellSizeY);
        // Always built, even over zeros: the ray test reads the pyramid of every valid field.
        rebuildQuadTree();
    } catch (const std::bad_alloc&) {
        clear();
    }
}

void HeightField::clear()
{
    m_size = 0;
    m_cellSizeX = 0.0f;
    m_cellSizeY = 0.0f;
    m_heights.clear();
    m_tree.clear();
    m_levelStart.clear();
}

void HeightField::setSize(unsigned int n, float cellSizeX, float cellSizeY)
{
    m_size = n;
    m_cellSizeX = cellSizeX;
    m_cellSizeY = cellSizeY;
    m_levelStart.clear();
    unsigned int start = 0;
    for (unsigned int side = n; side != 0; side >>= 1) {
        m_levelStart.push_back(start);
        start += side * side;
    }
}

float HeightField::queryCell(unsigned int x, unsigned int y) const
{
    if (!valid())
        return 0.0f;
    const unsigned int last = m_size - 1;
    return m_heights[std::size_t(std::min(x, last)) + std::size_t(m_size) * std::min(y, last)];
}

float HeightField::query(float x, float y) const
{
    if (!valid())
        return 0.0f;
    const float i = std::trunc(x / m_cellSizeX);
    const float j = std::trunc(y / m_cellSizeY);
    const float fx = std::fmod(x, m_cellSizeX) / m_cellSizeX;
    const float fy = std::fmod(y, m_cellSizeY) / m_cellSizeY;
    // Clamped while still a float: converting a far-off (or NaN) position to an integer first
    // would be undefined.
    const float last = float(m_size - 1);
    const auto index = [last](float v) { return v > 0.0f ? unsigned(std::min(v, last)) : 0u; };
    const unsigned int i0 = index(i), i1 = index(i + 1.0f);
    const unsigned int j0 = index(j), j1 = index(j + 1.0f);
    const float h00 = queryCell(i0, j0), h10 = queryCell(i1, j0);
    const float h01 = queryCell(i0, j1), h11 = queryCell(i1, j1);
    return (1.0f - fy) * ((1.0f - fx) * h00 + fx * h10) + fy * ((1.0f - fx) * h01 + fx * h11);
}

void HeightField::setArea(unsigned int x0, unsigned int y0, unsigned int width, unsigned int height, const float* data,
                          bool flip)
{
    if (!data || x0 >= m_size || y0 >= m_size)
        return;
    const unsigned int columns = std::min(width, m_size - x0);
    const unsigned int rows = std::min(height, m_size - y0);
    for (unsigned int i = 0; i < rows; ++i) {
        const std::size_t sourceRow = flip ? height - 1 - i : i;
        const float* from = data + sourceRow * width;
        std::copy(from, from + columns, m_heights.begin() + std::size_t(m_size) * (y0 + i) + x0);
    }
}

unsigned int HeightField::maxLevel() const
{
    unsigned int level = 0;
    for (unsigned int side = m_size; side > 1; side >>= 1)
        ++level;
    return level;
}

float HeightField::cellSizeXOfLevel(unsigned int level) const
{
    return std::ldexp(m_cellSizeX, int(level));
}

float HeightField::cellSizeYOfLevel(unsigned int level) const
{
    return std::ldexp(m_cellSizeY, int(level));
}

unsigned int HeightField::cellOffset(unsigned int x, unsigned int y, unsigned int level) const
{
    return m_levelStart[level] + y * sizeOfLevel(level) + x;
}

unsigned int HeightField::sizeOfTree() const
{
    return unsigned(treeEntries(m_size));
}

void HeightField::rebuildQuadTree()
{
    if (!valid()) {
        m_tree.clear();
        return;
    }
    m_tree.resize(2 * std::size_t(sizeOfTree()));
    for (unsigned int y = 0; y < m_size; ++y) {
        for (unsigned int x = 0; x < m_size; ++x) {
            const float h[4] = {queryCell(x, y), queryCell(x + 1, y), queryCell(x, y + 1), queryCell(x + 1, y + 1)};
            const std::size_t at = 2 * std::size_t(cellOffset(x, y, 0));
            m_tree[at] = *std::min_element(h, h + 4);
            m_tree[at + 1] = *std::max_element(h, h + 4);
        }
    }
    const unsigned int top = maxLevel();
    for (unsigned int level = 1; level <= top; ++level) {
        const unsigned int side = sizeOfLevel(level);
        for (unsigned int y = 0; y < side; ++y) {
            for (unsigned int x = 0; x < side; ++x) {
                float lo = std::numeric_limits<float>::infinity();
                float hi = -lo;
                for (unsigned int child = 0; child < 4; ++child) {
                    const std::size_t at = 2 * std::size_t(cellOffset(2 * x + child % 2, 2 * y + child / 2, level - 1));
                    lo = std::min(lo, m_tree[at]);
                    hi = std::max(hi, m_tree[at + 1]);
                }
                const std::size_t at = 2 * std::size_t(cellOffset(x, y, level));
                m_tree[at] = lo;
                m_tree[at + 1] = hi;
            }
        }
    }
}

void HeightField::cellBox(unsigned int x, unsigned int y, unsigned int level, glm::vec3& min, glm::vec3& max) const
{
    const float sx = cellSizeXOfLevel(level);
    const float sy = cellSizeYOfLevel(level);
    const std::size_t at = 2 * std::size_t(cellOffset(x, y, level));
    // (x + 1) * size rather than min + size: neighbouring and nested boxes then share their
    // faces exactly, leaving no sliver between them for a ray to slip through.
    min = glm::vec3(float(x) * sx, float(y) * sy, m_tree[at]);
    max = glm::vec3(float(x + 1) * sx, float(y + 1) * sy, m_tree[at + 1]);
}

bool HeightField::rayIntersectCell(const Ray& r, unsigned int x, unsigned int y, unsigned int level) const
{
    static const SlopeTest<Ray>* const tests = slopeTests<Ray>(std::make_index_sequence<27>());
    glm::vec3 lo, hi;
    cellBox(x, y, level, lo, hi);
    return tests[r.classification](r, lo, hi);
}

bool HeightField::rayIntersectLeaf(unsigned int x, unsigned int y, const Ray& r, glm::vec3& hit) const
{
    const float x0 = float(x) * m_cellSizeX, x1 = float(x + 1) * m_cellSizeX;
    const float y0 = float(y) * m_cellSizeY, y1 = float(y + 1) * m_cellSizeY;
    const glm::vec3 a(x0, y0, queryCell(x, y));
    const glm::vec3 b(x1, y0, queryCell(x + 1, y));
    const glm::vec3 d(x1, y1, queryCell(x + 1, y + 1));
    const glm::vec3 e(x0, y1, queryCell(x, y + 1));
    const glm::vec3 m(0.5f * (x0 + x1), 0.5f * (y0 + y1), 0.25f * (a.z + b.z + d.z + e.z));
    const glm::vec3* const corners[5] = {&a, &b, &d, &e, &a};
    // A ray can cross two of the four triangles; the nearer crossing is the one it meets.
    bool found = false;
    float best = 0.0f;
    for (int i = 0; i < 4; ++i) {
        float t;
        if (intersectTriangle(r.origin, r.dir, m, *corners[i], *corners[i + 1], t) && (!found || t < best)) {
            found = true;
            best = t;
        }
    }
    if (found)
        hit = r.origin + best * r.dir;
    return found;
}

bool HeightField::rayIntersectTree(unsigned int x, unsigned int y, unsigned int level, const Ray& r,
                                   glm::vec3& hit) const
{
    if (level == 0 && (x >= m_size - 1 || y >= m_size - 1))
        return false;
    if (!rayIntersectCell(r, x, y, level))
        return false;
    if (level == 0)
        return rayIntersectLeaf(x, y, r, hit);
    // Children the ray reaches first come first, so the first hit is the nearest: a half-line
    // that is monotonic in x and y crosses the children's columns in this order.
    const unsigned int flipX = (float(x) + 0.5f) * cellSizeXOfLevel(level) < r.origin.x ? 1 : 0;
    const unsigned int flipY = (float(y) + 0.5f) * cellSizeYOfLevel(level) < r.origin.y ? 1 : 0;
    for (unsigned int row = 0; row < 2; ++row) {
        for (unsigned int column = 0; column < 2; ++column) {
            if (rayIntersectTree(2 * x + (column ^ flipX), 2 * y + (row ^ flipY), level - 1, r, hit))
                return true;
        }
    }
    return false;
}

bool HeightField::makeRay(const glm::vec3& origin, const glm::vec3& dir, Ray& r)
{
    const float length = glm::length(dir);
    if (!(length > 0.0f) || !std::isfinite(length) || !std::isfinite(origin.x) || !std::isfinite(origin.y) ||
        !std::isfinite(origin.z))
        return false;
    r.origin = origin;
    r.dir = dir / length;
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(r.dir[axis]) < kAxisEpsilon)
            r.dir[axis] = 0.0f;
    }
    r.classification = (signOf(r.dir.x) + 1) * 9 + (signOf(r.dir.y) + 1) * 3 + (signOf(r.dir.z) + 1);
    r.ii = reciprocal(r.dir.x);
    r.ij = reciprocal(r.dir.y);
    r.ik = reciprocal(r.dir.z);
    r.ibyj = r.dir.x * r.ij;
    r.jbyi = r.dir.y * r.ii;
    r.kbyj = r.dir.z * r.ij;
    r.jbyk = r.dir.y * r.ik;
    r.ibyk = r.dir.x * r.ik;
    r.kbyi = r.dir.z * r.ii;
    const double ox = origin.x, oy = origin.y, oz = origin.z;
    r.c_xy = oy - r.jbyi * ox;
    r.c_xz = oz - r.kbyi * ox;
    r.c_yx = ox - r.ibyj * oy;
    r.c_yz = oz - r.kbyj * oy;
    r.c_zx = ox - r.ibyk * oz;
    r.c_zy = oy - r.jbyk * oz;
    return true;
}

bool HeightField::rayIntersect(const glm::vec3& origin, const glm::vec3& dir, glm::vec3& hit) const
{
    if (!valid() || m_tree.size() != 2 * std::size_t(sizeOfTree()))
        return false;
    Ray r;
    if (!makeRay(origin, dir, r))
        return false;

    bool found = false;
    float best = 0.0f;
    const auto search = [&](unsigned int x, unsigned int y, unsigned int level) {
        glm::vec3 candidate;
        if (!rayIntersectTree(x, y, level, r, candidate))
            return;
        const float t = glm::dot(candidate - r.origin, r.dir);
        if (!found || t < best) {
            found = true;
            best = t;
            hit = candidate;
        }
    };
    search(0, 0, maxLevel());
    // The single top cell covers 2^maxLevel cells of level 0, and a level of odd side has a last
    // row and column that no parent covers: unless n is a power of two (or one more) part of the
    // terrain lies outside the top cell. Those orphans are searched as roots of their own.
    // Level 0's orphans are the degenerate last row and column, which hold no quads.
    for (unsigned int level = maxLevel(); level-- > 1;) {
        const unsigned int side = sizeOfLevel(level);
        if (side == 2 * sizeOfLevel(level + 1))
            continue;
        for (unsigned int y = 0; y < side; ++y)
            search(side - 1, y, level);
        for (unsigned int x = 0; x + 1 < side; ++x)
            search(x, side - 1, level);
    }
    return found;
}

bool HeightField::fromFile(const char* path)
{
    std::ifstream in;
    if (path)
        in.open(path, std::ios::binary);
    if (!in) {
        clear();
        return false;
    }
    return fromStream(in);
}

bool HeightField::fromStream(std::istream& in)
{
    clear();
    StreamSource source(in);
    Grid grid;
    if (!parse(source, grid))
        return false;
    adopt(grid.n, grid.cellSizeX, grid.cellSizeY, std::move(grid.heights), std::move(grid.tree));
    return true;
}

bool HeightField::fromBuffer(const char* data, unsigned int size)
{
    clear();
    BufferSource source(data, size);
    Grid grid;
    if (!parse(source, grid))
        return false;
    adopt(grid.n, grid.cellSizeX, grid.cellSizeY, std::move(grid.heights), std::move(grid.tree));
    return true;
}

void HeightField::adopt(unsigned int n, float cellSizeX, float cellSizeY, std::vector<float>&& heights,
                        std::vector<float>&& tree)
{
    setSize(n, cellSizeX, cellSizeY);
    m_heights = std::move(heights);
    m_tree = std::move(tree);
}

bool HeightField::toFile(std::FILE* file) const
{
    if (!file || !valid() || m_tree.size() != 2 * std::size_t(sizeOfTree()))
        return false;
    unsigned char header[16];
    std::memcpy(header, &kFormatVersion, 4);
    std::memcpy(header + 4, &m_size, 4);
    std::memcpy(header + 8, &m_cellSizeX, 4);
    std::memcpy(header + 12, &m_cellSizeY, 4);
    return writeAll(file, header, sizeof header) &&
           writeAll(file, m_heights.data(), m_heights.size() * sizeof(float)) &&
           writeAll(file, m_tree.data(), m_tree.size() * sizeof(float));
}

bool HeightField::toFile(const char* path) const
{
    if (!path || !valid())
        return false;
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    const bool written = toFile(file);
    // A failed close can lose buffered data: it fails the write too.
    return std::fclose(file) == 0 && written;
}

bool HeightField::toFile(const wchar_t* path) const
{
    std::string narrow;
    return path && appendWideAsUtf8(path, narrow) && toFile(narrow.c_str());
}

unsigned int HeightField::meshSide() const
{
    return std::min(m_size, MaxMeshSize);
}

unsigned int HeightField::meshGridIndex(unsigned int k) const
{
    const unsigned int side = meshSide();
    if (side == m_size)
        return k;
    // Spread the mesh's side evenly over the grid, first and last points included.
    return unsigned((std::uint64_t(k) * (m_size - 1) + (side - 1) / 2) / (side - 1));
}

unsigned int HeightField::meshVtxCount() const
{
    return meshSide() * meshSide();
}

unsigned int HeightField::meshTriCount() const
{
    const unsigned int side = meshSide();
    return side < 2 ? 0 : 2 * (side - 1) * (side - 1);
}

unsigned int HeightField::meshVtxBufSize() const
{
    return 8 * meshVtxCount();
}

unsigned int HeightField::meshIdxBufSize() const
{
    return 3 * meshTriCount();
}

void HeightField::meshVtxBuf(float* out) const
{
    if (!out)
        return;
    const unsigned int side = meshSide();
    for (unsigned int ky = 0; ky < side; ++ky) {
        const unsigned int y = meshGridIndex(ky);
        for (unsigned int kx = 0; kx < side; ++kx) {
            const unsigned int x = meshGridIndex(kx);
            const float h = queryCell(x, y);
            const glm::vec3 normal = glm::normalize(
                glm::vec3((h - queryCell(x + 1, y)) / m_cellSizeX, (h - queryCell(x, y + 1)) / m_cellSizeY, 1.0f));
            float* v = out + 8 * (std::size_t(ky) * side + kx);
            v[0] = float(x) * m_cellSizeX;
            v[1] = float(y) * m_cellSizeY;
            v[2] = h;
            v[3] = normal.x;
            v[4] = normal.y;
            v[5] = normal.z;
            v[6] = float(x) / float(m_size);
            v[7] = 1.0f - float(y) / float(m_size);
        }
    }
}

void HeightField::meshIdxBuf(unsigned short* out) const
{
    if (!out)
        return;
    const unsigned int side = meshSide();
    for (unsigned int y = 0; y + 1 < side; ++y) {
        for (unsigned int x = 0; x + 1 < side; ++x) {
            const unsigned int i = y * side + x;
            const unsigned int quad[6] = {i, i + 1, i + side + 1, i, i + side + 1, i + side};
            for (unsigned int corner : quad)
                *out++ = static_cast<unsigned short>(corner);
        }
    }
}

} // namespace tamov
