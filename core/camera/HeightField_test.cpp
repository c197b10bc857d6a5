/*
 * Tests HeightField's grid and pyramid sizes, mesh export, height queries, area copies, ray casts
 * and file reading and writing, using hand-worked values and independent reference searches. A
 * replacement for the global operator new records the largest allocation made while an
 * AllocationProbe is alive. With it, tests check that a short file whose header promises a huge
 * grid is rejected before that much memory is allocated. Probe subclasses HeightField to reach its
 * protected pyramid helpers, and it captures toFile's output through a temporary file. Single-box
 * ray tests are checked against a double-precision slab test, and whole-terrain casts against a
 * brute-force search over four triangles per quad.
 */
#include "core/camera/HeightField.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

// The largest single allocation while a probe runs. A reader handed a few bytes whose header
// promises gigabytes must not allocate what the header promises, and this sees every allocation
// of the program, the library's included.
namespace {
// Set and cleared only by AllocationProbe; while it is true, allocate records each request size.
// Both globals are atomic because operator new may be called from any thread.
std::atomic<bool> g_probing{false};
std::atomic<std::size_t> g_largestAllocation{0};

// Raises the recorded maximum to size when size is larger. On failure, compare_exchange_weak
// reloads seen, so the loop ends once the stored value is at least size or this store has won.
void* allocate(std::size_t size)
{
    if (g_probing.load(std::memory_order_relaxed)) {
        std::size_t seen = g_largestAllocation.load(std::memory_order_relaxed);
        while (size > seen && !g_largestAllocation.compare_exchange_weak(seen, size)) {
        }
    }
    // malloc(0) may return null, so a zero-size request asks for one byte. That gives the caller a
    // usable pointer, and null is left to mean only exhaustion, which throws bad_alloc as operator
    // new must.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
} // namespace

// Every new and new[] in the program, the library's included, goes through allocate. The deletes
// below therefore release with std::free, matching the malloc there.
void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
// The sized forms ignore the size, since free needs none.
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace tamov {
namespace {

// Scoped probe: construction resets the shared maximum and starts recording, and destruction stops
// it. Two probes alive at once would share one maximum, and the first to end would stop recording
// for both.
class AllocationProbe {
public:
    AllocationProbe()
    {
        g_largestAllocation = 0;
        g_probing = true;
    }
    ~AllocationProbe() { g_probing = false; }
    std::size_t largest() const { return g_largestAllocation; }
};

// Opens the protected parts of the pyramid and the ray test.
class Probe : public HeightField {
public:
    using HeightField::HeightField;
    using HeightField::Ray;
    using HeightField::cellBox;
    using HeightField::cellOffset;
    using HeightField::makeRay;
    using HeightField::maxLevel;
    using HeightField::rayIntersectCell;
    using HeightField::sizeOfLevel;
    using HeightField::sizeOfTree;

    // The bytes toFile writes.
    std::string bytes() const
    {
        // After toFile writes, ftell gives the number of bytes written, which sizes the string.
        // The rewind is needed before reading back from the start.
        std::FILE* file = std::tmpfile();
        EXPECT_TRUE(toFile(file));
        std::string out(std::size_t(std::ftell(file)), '\0');
        std::rewind(file);
        EXPECT_EQ(std::fread(&out[0], 1, out.size(), file), out.size());
        std::fclose(file);
        return out;
    }
};

// The process id keeps concurrent runs of the test binary from using each other's files.
std::string tempPath(const std::string& name)
{
    return ::testing::TempDir() + "tamo_hf_" + std::to_string(getpid()) + "_" + name;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// A fixed seed yields the same terrain on every run, so a failing case can be reproduced. The size
// n * n is computed in size_t.
std::vector<float> randomHeights(unsigned int n, unsigned int seed, float amplitude)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> height(0.0f, amplitude);
    std::vector<float> heights(std::size_t(n) * n);
    for (float& h : heights)
        h = height(random);
    return heights;
}

// Copies the value's bytes in host byte order, which is the order toFile's output is compared in.
void appendU32(std::string& bytes, std::uint32_t v)
{
    bytes.append(reinterpret_cast<const char*>(&v), 4);
}

void appendF32(std::string& bytes, float v)
{
    bytes.append(reinterpret_cast<const char*>(&v), 4);
}

// An input stream that cannot seek, as a pipe or a download would be.
class ForwardOnlyBuffer : public std::streambuf {
public:
    // Only the get area is set. std::streambuf's default seekoff and seekpos report failure, so
    // any attempt by the reader to tell or seek fails, and the stream can only be read forward to
    // its end.
    explicit ForwardOnlyBuffer(std::string data) : m_data(std::move(data))
    {
        setg(&m_data[0], &m_data[0], &m_data[0] + m_data.size());
    }

private:
    std::string m_data;
};

// ---------------------------------------------------------------------------------------------
// Pyramid and mesh sizes

struct SizeCase {
    // Number of grid points along each side.
    unsigned int n;
    unsigned int maxLevel;
    // Expected sizeOfLevel for each level, from 0 up to maxLevel.
    std::vector<unsigned int> sides;
    unsigned int sizeOfTree;
    // The first three are the arguments to cellOffset; offset is its expected result.
    unsigned int offsetX, offsetY, offsetLevel, offset;
    // Expected mesh counts. Each vertex takes 8 floats and each triangle 3 indices, as the
    // buffer-size checks below confirm.
    unsigned int vertices, triangles;
};

TEST(HeightFieldSizes, PyramidAndMeshFollowTheGridSide)
{
    // Each level's side is the one below it halved, rounding down, until 1: 5, 2, 1 and 6, 3, 1.
    // sizeOfTree sums the levels. For n = 6, cellOffset(2, 1, 1) = 36 + 1 x 3 + 2 = 41. Triangles
    // are two per quad: 5 x 5 quads give 50.
    const SizeCase cases[] = {
        // The worked example for n = 2: one quad, levels of 4 and 1 entries.
        {2, 1, {2, 1}, 5, 0, 0, 1, 4, 4, 2},
        // n = 5: levels of 25, 4 and 1 cells; cellOffset(1, 1, 1) = 25 + 1 x 2 + 1.
        {5, 2, {5, 2, 1}, 30, 1, 1, 1, 28, 25, 32},
        // n = 6: levels of 36, 9 and 1 cells; the top cell does not cover the whole grid.
        {6, 2, {6, 3, 1}, 46, 2, 1, 1, 36 + 3 + 2, 36, 50},
        // A single grid point: one level, no quads.
        {1, 0, {1}, 1, 0, 0, 0, 0, 1, 0},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.n);
        const Probe field(c.n, 10.0f, 10.0f, nullptr);
        EXPECT_EQ(field.maxLevel(), c.maxLevel);
        for (unsigned int level = 0; level < c.sides.size(); ++level)
            EXPECT_EQ(field.sizeOfLevel(level), c.sides[level]);
        EXPECT_EQ(field.sizeOfTree(), c.sizeOfTree);
        EXPECT_EQ(field.cellOffset(c.offsetX, c.offsetY, c.offsetLevel), c.offset);
        EXPECT_EQ(field.meshVtxCount(), c.vertices);
        EXPECT_EQ(field.meshTriCount(), c.triangles);
        EXPECT_EQ(field.meshVtxBufSize(), 8 * c.vertices);
        EXPECT_EQ(field.meshIdxBufSize(), 3 * c.triangles);
    }
}

// Each rejected construction must leave a field that reports invalid and exports an empty mesh.
TEST(HeightFieldSizes, ConstructorRejectsWhatItCannotHold)
{
    const struct {
        unsigned int n;
        float cellSizeX, cellSizeY;
        const char* what;
    } cases[] = {
        {0, 1.0f, 1.0f, "no grid points"},
        {HeightField::MaxSize + 1, 1.0f, 1.0f, "indices beyond 32 bits"},
        {3, 0.0f, 1.0f, "zero cell size: query would divide by zero"},
        {3, 1.0f, -2.0f, "negative cell size: boxes with min above max"},
        {3, std::numeric_limits<float>::quiet_NaN(), 1.0f, "NaN cell size"},
        {3, 2e38f, 1.0f, "grid extent beyond float range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const HeightField field(c.n, c.cellSizeX, c.cellSizeY, nullptr);
        EXPECT_FALSE(field.valid());
        EXPECT_EQ(field.meshVtxCount(), 0u);
        EXPECT_EQ(field.meshIdxBufSize(), 0u);
    }
}

TEST(HeightFieldMesh, TwoByTwoGrid)
{
    // Heights of (0,0), (1,0), (0,1), (1,1), x fastest.
    const float heights[] = {1.0f, 2.0f, 3.0f, 4.0f};
    // With n = 2, vertex k sits at grid point (k % 2, k / 2). The indices below split the single
    // quad along its diagonal from vertex 0 to vertex 3.
    const HeightField field(2, 10.0f, 10.0f, heights);
    std::vector<unsigned short> indices(field.meshIdxBufSize());
    field.meshIdxBuf(indices.data());
    EXPECT_EQ(indices, (std::vector<unsigned short>{0, 1, 3, 0, 3, 2}));

    std::vector<float> vertices(field.meshVtxBufSize());
    field.meshVtxBuf(vertices.data());
    // Forward differences, clamped at the far edges: vertex 0 slopes by (1-2)/10 and (1-3)/10,
    // vertex 1 only towards y, vertex 3 not at all. Texture coordinates divide by n = 2.
    const glm::vec3 n0 = glm::normalize(glm::vec3(-0.1f, -0.2f, 1.0f));
    const glm::vec3 n1 = glm::normalize(glm::vec3(0.0f, -0.2f, 1.0f));
    // Each vertex is x, y, height, normal, u, v. Here u = x / n and v = 1 - y / n: vertex 1 gets u
    // = 0.5 and vertex 2 gets v = 0.5. Vertex 2 slopes only towards x: its heights are 3 and 4,
    // giving (-0.1, 0, 1) before normalising.
    const float expected[4][8] = {
        {0, 0, 1, n0.x, n0.y, n0.z, 0.0f, 1.0f},
        {10, 0, 2, n1.x, n1.y, n1.z, 0.5f, 1.0f},
        {0, 10, 3, -0.1f / std::sqrt(1.01f), 0, 1 / std::sqrt(1.01f), 0.0f, 0.5f},
        {10, 10, 4, 0, 0, 1, 0.5f, 0.5f},
    };
    for (int v = 0; v < 4; ++v) {
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR(vertices[8 * v + i], expected[v][i], 1e-6f) << "vertex " << v << " float " << i;
    }
}

TEST(HeightFieldMesh, LargeGridExportsASampledMeshWithin16BitIndices)
{
    // 300 x 300 points would need indices above what unsigned short holds, so the export samples
    // 256 x 256 grid points instead.
    const unsigned int n = 300;
    const HeightField field(n, 2.0f, 3.0f, randomHeights(n, 11, 50.0f).data());
    ASSERT_EQ(field.meshVtxCount(), 256u * 256u);
    std::vector<float> vertices(field.meshVtxBufSize());
    std::vector<unsigned short> indices(field.meshIdxBufSize());
    field.meshVtxBuf(vertices.data());
    field.meshIdxBuf(indices.data());
    for (unsigned short index : indices)
        ASSERT_LT(index, field.meshVtxCount());
    // The sampled mesh still spans the whole grid, corner to corner, on grid points.
    const float* last = &vertices[8 * (field.meshVtxCount() - 1)];
    EXPECT_EQ(vertices[0], 0.0f);
    EXPECT_EQ(last[0], 299 * 2.0f);
    EXPECT_EQ(last[1], 299 * 3.0f);
    EXPECT_EQ(last[2], field.queryCell(299, 299));
    // Strictly rising x along the first row shows that no column is sampled twice.
    for (unsigned int k = 1; k < 256; ++k)
        ASSERT_GT(vertices[8 * k], vertices[8 * (k - 1)]) << "column " << k;
}

// ---------------------------------------------------------------------------------------------
// Queries

TEST(HeightFieldQuery, InterpolatesAndClampsAtTheEdges)
{
    // h = x + 10 y + 5 x y on a 3 x 3 grid with cells of 10 by 20: not a plane, so a centre is
    // the mean of its four corners and not the value of a plane through them.
    const float heights[] = {0, 1, 2, 10, 16, 22, 20, 31, 42};
    // The grid spans 0 to 20 in x and 0 to 40 in y. Positions outside are clamped to the edge rows
    // and columns. For example, x = -25 is west of column 0 and y = 20 is row 1, which gives
    // height 10.
    const HeightField field(3, 10.0f, 20.0f, heights);
    const struct {
        float x, y, expected;
        const char* what;
    } cases[] = {
        {0, 0, 0, "first grid point"},
        {10, 20, 16, "inner grid point"},
        {20, 40, 42, "last grid point"},
        {5, 10, (0 + 1 + 10 + 16) / 4.0f, "centre of the first quad is the mean of its corners"},
        {15, 30, (16 + 22 + 31 + 42) / 4.0f, "centre of the last quad"},
        {2.5f, 0, 0.25f, "a quarter along the first edge"},
        {-10, 0, 0, "one cell west uses the first column"},
        {-25, 20, 10, "further west, second row"},
        {10, -20, 1, "one cell south uses the first row"},
        {30, 0, 2, "one cell east uses the last column"},
        {25, 20, 22, "half a cell east of the last column"},
        {1000, 1000, 42, "far north-east: the last grid point"},
        {1e30f, -1e30f, 2, "positions far beyond any index stay defined"},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(field.query(c.x, c.y), c.expected, 1e-5f) << c.what;

    // queryCell takes grid indices rather than positions; (1, 2) is x = 1, y = 2, so 1 + 20 + 10 =
    // 31. Indices beyond the grid give the last point's height, and a default-constructed field
    // answers 0.
    EXPECT_EQ(field.queryCell(1, 2), 31.0f);
    EXPECT_EQ(field.queryCell(7, 9), 42.0f);
    EXPECT_EQ(HeightField().queryCell(0, 0), 0.0f);
    EXPECT_EQ(HeightField().query(1.0f, 1.0f), 0.0f);
}

TEST(HeightFieldSetArea, CopiesFlipsAndCuts)
{
    const float data[] = {1, 2, 3, 4};
    const struct {
        unsigned int x0, y0;
        bool flip;
        std::vector<float> expected;
        const char* what;
    } cases[] = {
        {1, 1, false, {0, 0, 0, 0, 0, 1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0}, "rows in order"},
        {1,
         1,
         true,
         {0, 0, 0, 0, 0, 3, 4, 0, 0, 1, 2, 0, 0, 0, 0, 0},
         "flip: the last source row becomes the first target row"},
        {3, 2, false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 3}, "columns beyond the grid are cut"},
        {0, 3, true, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 4, 0, 0}, "rows beyond the grid are skipped"},
        {4, 0, false, std::vector<float>(16, 0.0f), "a block starting beyond the grid copies nothing"},
    };
    // Each case starts from a fresh 4 x 4 zero field. A 2 x 2 block is copied with its corner at
    // (x0, y0), and only the parts that fall inside the grid are written. At (3, 2), only column 3
    // fits, so rows 2 and 3 get 1 and 3.
    for (const auto& c : cases) {
        HeightField field(4, 1.0f, 1.0f, nullptr);
        field.setArea(c.x0, c.y0, 2, 2, data, c.flip);
        std::vector<float> heights;
        for (unsigned int y = 0; y < 4; ++y) {
            for (unsigned int x = 0; x < 4; ++x)
                heights.push_back(field.queryCell(x, y));
        }
        EXPECT_EQ(heights, c.expected) << c.what;
    }
}

// ---------------------------------------------------------------------------------------------
// The ray-slope box test against a slab test in double precision

// Whether the half-line from o along d meets the closed box; the margin says how clear-cut.
bool slabReference(const glm::dvec3& o, const glm::dvec3& d, const glm::dvec3& lo, const glm::dvec3& hi, double& margin)
{
    // enter starts at 0 rather than minus infinity, which limits the test to the half-line ahead
    // of the origin. That is why a box wholly behind the origin misses.
    double enter = 0.0, leave = std::numeric_limits<double>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        // A direction component of zero gives no entry or exit parameter on that axis. The origin
        // must then lie within the slab, and the margin is its distance to the nearer face.
        if (d[axis] == 0.0) {
            if (o[axis] < lo[axis] || o[axis] > hi[axis]) {
                margin = std::min(std::fabs(o[axis] - lo[axis]), std::fabs(o[axis] - hi[axis]));
                return false;
            }
            continue;
        }
        const double t1 = (lo[axis] - o[axis]) / d[axis], t2 = (hi[axis] - o[axis]) / d[axis];
        enter = std::max(enter, std::min(t1, t2));
        leave = std::min(leave, std::max(t1, t2));
    }
    // A small gap between entry and exit means the ray only grazes the box, where float and double
    // may rightly disagree. Callers skip such cases.
    margin = std::fabs(leave - enter);
    return enter <= leave;
}

TEST(HeightFieldBoxTest, AgreesWithSlabTestInEveryDirectionClass)
{
    // Level 1 of a 2 x 2 grid is one box: [0, 8] x [0, 6] x [1, 5].
    const float heights[] = {1, 5, 2, 3};
    // The level-1 cell is two cells of 4 by 3 wide, so its box reaches 8 by 6 even though the grid
    // has a single quad. Its height range runs from the lowest to the highest corner.
    const Probe field(2, 4.0f, 3.0f, heights);
    glm::vec3 lo, hi;
    field.cellBox(0, 0, 1, lo, hi);
    ASSERT_EQ(lo, glm::vec3(0, 0, 1));
    ASSERT_EQ(hi, glm::vec3(8, 6, 5));

    std::mt19937 random(2007);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // The loops cover all 26 sign patterns of a direction, each axis negative, zero or positive,
    // so every branch of the box test meets every pattern. A nonzero component has magnitude at
    // least 0.05, so it keeps its sign.
    for (int sx = -1; sx <= 1; ++sx) {
        for (int sy = -1; sy <= 1; ++sy) {
            for (int sz = -1; sz <= 1; ++sz) {
                if (sx == 0 && sy == 0 && sz == 0)
                    continue;
                int overlaps = 0, misses = 0;
                for (int i = 0; i < 600; ++i) {
                    // Origins range over a region around the box (x from -10 to 18, y from -4 to
                    // 10, z from -1 to 7), so rays start inside, beside and beyond it on every
                    // side.
                    const glm::vec3 o(-10 + 28 * unit(random), -4 + 14 * unit(random), -1 + 8 * unit(random));
                    const glm::vec3 d(sx * (0.05f + unit(random)), sy * (0.05f + unit(random)),
                                      sz * (0.05f + unit(random)));
                    Probe::Ray r;
                    ASSERT_TRUE(Probe::makeRay(o, d, r));
                    double margin = 0.0;
                    // The reference uses r.dir as stored by makeRay, so both tests follow exactly
                    // the same direction.
                    const bool expected = slabReference(glm::dvec3(o), glm::dvec3(r.dir), glm::dvec3(lo),
                                                        glm::dvec3(hi), margin);
                    // Near-grazing cases are ambiguous in float and are left out of both the
                    // comparison and the counts.
                    if (margin < 1e-6)
                        continue;
                    EXPECT_EQ(field.rayIntersectCell(r, 0, 0, 1), expected)
                        << "class " << sx << sy << sz << " origin " << o.x << "," << o.y << "," << o.z << " dir " << d.x
                        << "," << d.y << "," << d.z;
                    ++(expected ? overlaps : misses);
                }
                // Both answers occur in every class, so every comparison was exercised.
                EXPECT_GT(overlaps, 10) << "class " << sx << sy << sz;
                EXPECT_GT(misses, 10) << "class " << sx << sy << sz;
            }
        }
    }
}

TEST(HeightFieldBoxTest, BoundariesCountAsInside)
{
    // A flat grid at height 2: the level-1 box [0, 8] x [0, 6] x [2, 2] has no height at all.
    const float heights[] = {2, 2, 2, 2};
    const Probe field(2, 4.0f, 3.0f, heights);
    const struct {
        glm::vec3 origin, dir;
        bool expected;
        const char* what;
    } cases[] = {
        {{-1, 3, 2}, {1, 0, 0}, true, "in the plane of a flat box"},
        {{-1, 3, 2.001f}, {1, 0, 0}, false, "just above a flat box"},
        {{-1, 5, 2}, {1, 1, 0}, true, "touching the corner (0, 6) only"},
        {{-1, 5.01f, 2}, {1, 1, 0}, false, "passing just outside that corner"},
        {{9, 3, 2}, {1, 0, 0}, false, "box wholly behind the origin"},
        {{8, 3, 2}, {1, 0, 0}, true, "origin on the far face, heading away"},
        {{4, 3, 10}, {0, 0, -1}, true, "straight down onto the box"},
        {{4, 3, 10}, {0, 0, 1}, false, "straight up from above"},
        {{9, 3, 10}, {0, 0, -1}, false, "straight down beside the box"},
        {{8, 6, 10}, {0, 0, -1}, true, "straight down onto the box's corner edge"},
        {{-4, -3, 6}, {1, 0.75f, -0.5f}, true, "diagonally through the box"},
    };
    // makeRay must accept every case's direction, since none is zero or NaN.
    for (const auto& c : cases) {
        Probe::Ray r;
        ASSERT_TRUE(Probe::makeRay(c.origin, c.dir, r));
        EXPECT_EQ(field.rayIntersectCell(r, 0, 0, 1), c.expected) << c.what;
    }
}

// ---------------------------------------------------------------------------------------------
// Ray casts

TEST(HeightFieldRay, NamedCases)
{
    // flat4 spans 0 to 30 on each axis. Positions from 30 to 40 fall in level-0 cells of the last
    // column or row, which hold no quad.
    const HeightField flat4(4, 10.0f, 10.0f, std::vector<float>(16, 5.0f).data());
    const HeightField flat6(6, 10.0f, 10.0f, std::vector<float>(36, 5.0f).data());
    const HeightField flat7(7, 10.0f, 10.0f, std::vector<float>(49, 5.0f).data());
    // A slope rising from 0 at x = 0 to 10 at x = 10.
    const float rampHeights[] = {0, 10, 0, 10};
    const HeightField ramp(2, 10.0f, 10.0f, rampHeights);
    const HeightField zeros(4, 10.0f, 10.0f, nullptr);
    const HeightField empty;
    const float nan = std::numeric_limits<float>::quiet_NaN();

    const struct {
        const HeightField* field;
        glm::vec3 origin, dir;
        bool expected;
        glm::vec3 hit;
        const char* what;
    } cases[] = {
        {&flat4, {12, 17, 50}, {0, 0, -1}, true, {12, 17, 5}, "straight down onto flat ground at 5"},
        {&flat4, {12, 17, 50}, {0, 0, -1e-3f}, true, {12, 17, 5}, "the direction's length is irrelevant"},
        {&flat4, {12, 17, 50}, {0, 0, 1}, false, {}, "upwards from above the terrain"},
        {&flat4, {1, 2, 15}, {1, 1, -1}, true, {11, 12, 5}, "diagonal, across a quad boundary"},
        {&flat4, {-20, 15, 50}, {0, 0, -1}, false, {}, "straight down west of the grid"},
        {&flat4, {35, 15, 50}, {0, 0, -1}, false, {}, "level-0 cells of the last column hold no quad"},
        {&flat4, {25, 35, 50}, {0, 0, -1}, false, {}, "nor do those of the last row"},
        {&flat4, {24, 27, 50}, {0, 0, -1}, true, {24, 27, 5}, "the last quad is hit"},
        {&flat6,
         {44, 27, 50},
         {0, 0, -1},
         true,
         {44, 27, 5},
         "n = 6: column 4 lies outside the top cell and is searched on its own"},
        {&flat6, {16, 43, 50}, {0, 0, -1}, true, {16, 43, 5}, "n = 6: so is row 4"},
        {&flat6,
         {-10, 44, 8.7f},
         {1, 0, -0.1f},
         true,
         {27, 44, 5},
         "n = 6: along row 4, reaching the ground 37 units on"},
        {&flat7, {53, 56, 50}, {0, 0, -1}, true, {53, 56, 5}, "n = 7: quads 4 and 5 lie outside too"},
        {&ramp,
         {2, 5, 5},
         {0, 0, 1},
         false,
         {},
         "inside the cell's box above the slope, looking up: the slope is behind"},
        {&ramp, {2, 5, 5}, {0, 0, -1}, true, {2, 5, 2}, "same place, looking down"},
        {&zeros, {3, 6, 1}, {0, 0, -1}, true, {3, 6, 0}, "a field built without data has a pyramid"},
        {&flat4, {12, 17, 50}, {0, 0, 0}, false, {}, "zero direction"},
        {&flat4, {nan, 17, 50}, {0, 0, -1}, false, {}, "NaN origin"},
        {&flat4, {12, 17, 50}, {0, nan, -1}, false, {}, "NaN direction"},
        {&empty, {0, 0, 50}, {0, 0, -1}, false, {}, "empty field"},
    };
    for (const auto& c : cases) {
        // The sentinel shows whether rayIntersect wrote hit on a miss.
        glm::vec3 hit(-1234.0f);
        ASSERT_EQ(c.field->rayIntersect(c.origin, c.dir, hit), c.expected) << c.what;
        if (c.expected) {
            EXPECT_NEAR(hit.x, c.hit.x, 1e-3f) << c.what;
            EXPECT_NEAR(hit.y, c.hit.y, 1e-3f) << c.what;
            EXPECT_NEAR(hit.z, c.hit.z, 1e-3f) << c.what;
        } else {
            EXPECT_EQ(hit, glm::vec3(-1234.0f)) << c.what << ": hit written on a miss";
        }
    }
}

// The same surface as the height field's, searched by testing every triangle of every quad.
bool bruteForce(const HeightField& field, const glm::vec3& origin, const glm::vec3& direction, glm::vec3& hit)
{
    // The direction is normalised so that t is a distance, and the nearest hit is found by
    // comparing t.
    const glm::vec3 dir = glm::normalize(direction);
    const float sx = field.cellSizeX(), sy = field.cellSizeY();
    bool found = false;
    float best = 0.0f;
    for (unsigned int y = 0; y + 1 < field.size(); ++y) {
        for (unsigned int x = 0; x + 1 < field.size(); ++x) {
            const glm::vec3 a(x * sx, y * sy, field.queryCell(x, y));
            const glm::vec3 b((x + 1) * sx, y * sy, field.queryCell(x + 1, y));
            const glm::vec3 d((x + 1) * sx, (y + 1) * sy, field.queryCell(x + 1, y + 1));
            const glm::vec3 e(x * sx, (y + 1) * sy, field.queryCell(x, y + 1));
            // Each quad is split into four triangles fanned around its centre. The centre's height
            // is the mean of the four corners, the same rule the query test checks for quad
            // centres.
            const glm::vec3 m((x + 0.5f) * sx, (y + 0.5f) * sy, (a.z + b.z + d.z + e.z) / 4);
            // The corners go around the quad, and a repeats at the end so the fourth triangle
            // closes back to it.
            const glm::vec3 ring[5] = {a, b, d, e, a};
            for (int i = 0; i < 4; ++i) {
                const glm::vec3 e1 = ring[i] - m, e2 = ring[i + 1] - m;
                const glm::vec3 p = glm::cross(dir, e2);
                const float det = glm::dot(e1, p);
                // A near-zero determinant means the ray runs parallel to the triangle's plane, and
                // the division below would blow up.
                if (std::fabs(det) < 1.1920929e-7f)
                    continue;
                // u and v are barycentric coordinates within the triangle and t is the distance
                // along dir. A hit needs both coordinates inside and t ahead of the origin, and
                // the smallest t is kept.
                const glm::vec3 s = origin - m, q = glm::cross(s, e1);
                const float u = glm::dot(s, p) / det, v = glm::dot(dir, q) / det;
                const float t = glm::dot(e2, q) / det;
                if (u < 0 || u > 1 || v < 0 || u + v > 1 || t < 0)
                    continue;
                if (!found || t < best) {
                    found = true;
                    best = t;
                }
            }
        }
    }
    if (found)
        hit = origin + best * dir;
    return found;
}

struct TerrainCase {
    unsigned int n;
    unsigned int seed;
    const char* what;
};

// Lets gtest show a parameter by its name instead of dumping its bytes.
void PrintTo(const TerrainCase& c, std::ostream* os)
{
    *os << c.what;
}

class HeightFieldRayAgreement : public ::testing::TestWithParam<TerrainCase> {};

TEST_P(HeightFieldRayAgreement, PyramidFindsTheNearestHitOfTheBruteForceSearch)
{
    const TerrainCase& c = GetParam();
    const float sx = 3.0f, sy = 2.0f, amplitude = 10.0f;
    const HeightField field(c.n, sx, sy, randomHeights(c.n, c.seed, amplitude).data());
    // The terrain occupies this box: heights from randomHeights lie between 0 and the amplitude.
    const glm::vec3 extent((c.n - 1) * sx, (c.n - 1) * sy, amplitude);

    std::mt19937 random(c.seed * 7919u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::normal_distribution<float> gauss(0.0f, 1.0f);
    int hits = 0, mismatches = 0;
    for (int i = 0; i < 3000; ++i) {
        // Origins extend half the extent beyond each horizontal side and range in z from below the
        // ground to three amplitudes above it. Many rays therefore start outside the terrain, and
        // some start beneath it.
        const glm::vec3 origin(extent.x * (-0.5f + 2 * unit(random)), extent.y * (-0.5f + 2 * unit(random)),
                               -amplitude + 4 * amplitude * unit(random));
        glm::vec3 dir;
        switch (i % 4) {
        case 0: // any direction at all, upwards included
            dir = glm::vec3(gauss(random), gauss(random), gauss(random));
            break;
        case 1: // aimed at a point of the terrain's box, so that many rays hit
            dir = glm::vec3(extent.x * unit(random), extent.y * unit(random), amplitude * unit(random)) - origin;
            break;
        case 2: // grazing: nearly horizontal, crossing hills more than once
            dir = glm::vec3(gauss(random), gauss(random), -0.1f * unit(random));
            break;
        default: // direction classes with zero components
            // Reached for i % 4 == 3. The conditions on i % 3 and i % 5 zero x, y or both, so rays
            // with zero components are tested too.
            dir = glm::vec3(i % 3 == 0 ? 0.0f : gauss(random), i % 5 < 2 ? 0.0f : gauss(random), -1.0f);
            break;
        }
        // Near-zero directions are skipped, since normalising them in bruteForce is unstable.
        if (glm::length(dir) < 1e-3f)
            continue;
        glm::vec3 expected(0.0f), actual(0.0f);
        const bool expectedHit = bruteForce(field, origin, dir, expected);
        const bool actualHit = field.rayIntersect(origin, dir, actual);
        hits += expectedHit;
        const bool agree = expectedHit == actualHit && (!expectedHit || glm::length(expected - actual) < 1e-3f);
        // Only the first five mismatches are printed, so the output stays short; all of them are
        // still counted.
        if (!agree && ++mismatches <= 5) {
            ADD_FAILURE() << "ray " << i << " from " << origin.x << "," << origin.y << "," << origin.z << " along "
                          << dir.x << "," << dir.y << "," << dir.z << ": brute force " << expectedHit << " at "
                          << expected.x << "," << expected.y << "," << expected.z << ", pyramid " << actualHit << " at "
                          << actual.x << "," << actual.y << "," << actual.z;
        }
    }
    EXPECT_EQ(mismatches, 0);
    // Enough hits are required for the agreement check to be meaningful, not just agreement on
    // misses.
    EXPECT_GT(hits, 300) << "too few hits to say much";
}

INSTANTIATE_TEST_SUITE_P(RandomTerrains, HeightFieldRayAgreement,
                         ::testing::Values(
                             // One quad: the pyramid is a single box over it.
                             TerrainCase{2, 1, "n2"},
                             // 2^k + 1: the top cell covers the grid exactly.
                             TerrainCase{5, 2, "n5"}, TerrainCase{17, 3, "n17"},
                             // A power of two: the last row and column are degenerate level-0 cells.
                             TerrainCase{8, 4, "n8"},
                             // Odd sides below the top leave orphan rows and columns to search on their own.
                             TerrainCase{6, 5, "n6"}, TerrainCase{7, 6, "n7"}, TerrainCase{12, 7, "n12"},
                             TerrainCase{23, 8, "n23"}),
                         [](const ::testing::TestParamInfo<TerrainCase>& info) {
                             // Gives each instance a readable test name, such as n5.
                             return std::string(info.param.what);
                         });

// ---------------------------------------------------------------------------------------------
// Files

// docs/formats/hf-grd.md, "Layout" and "The pyramid".
TEST(HeightFieldFile, LayoutFollowsTheFormatTable)
{
    const float heights[] = {1, 2, 3, 4};
    const Probe field(2, 10.0f, 20.0f, heights);
    std::string expected;
    // The header is the format version 1, then n, then the two cell sizes, followed by the heights
    // with x varying fastest.
    appendU32(expected, 1);
    appendU32(expected, 2);
    appendF32(expected, 10.0f);
    appendF32(expected, 20.0f);
    for (float h : heights)
        appendF32(expected, h);
    // Level 0, row by row, (min, max) of each cell's corners clamped into the grid; then level 1.
    const float tree[] = {1, 4, 2, 4, 3, 4, 4, 4, 1, 4};
    for (float v : tree)
        appendF32(expected, v);
    EXPECT_EQ(field.bytes(), expected);
}

TEST(HeightFieldFile, RoundTripsThroughEveryReader)
{
    const Probe original(9, 2.5f, 4.0f, randomHeights(9, 3, 100.0f).data());
    const std::string bytes = original.bytes();
    const std::string path = tempPath("roundtrip.grd");
    ASSERT_TRUE(original.toFile(path.c_str()));
    ASSERT_EQ(readFile(path), bytes);

    // Comparing bytes() means the heights and the stored pyramid must both match exactly, not just
    // the sizes.
    const auto sameAsOriginal = [&](const Probe& copy) {
        EXPECT_EQ(copy.size(), 9u);
        EXPECT_EQ(copy.cellSizeX(), 2.5f);
        EXPECT_EQ(copy.cellSizeY(), 4.0f);
        EXPECT_EQ(copy.bytes(), bytes) << "heights or stored pyramid differ";
    };
    Probe fromFile, fromBuffer, fromStream, fromPipe;
    ASSERT_TRUE(fromFile.fromFile(path.c_str()));
    sameAsOriginal(fromFile);
    ASSERT_TRUE(fromBuffer.fromBuffer(bytes.data(), unsigned(bytes.size())));
    sameAsOriginal(fromBuffer);
    std::istringstream stream(bytes);
    ASSERT_TRUE(fromStream.fromStream(stream));
    sameAsOriginal(fromStream);
    // A stream that cannot seek makes fromStream read the file strictly in order.
    ForwardOnlyBuffer pipe(bytes);
    std::istream pipeStream(&pipe);
    ASSERT_TRUE(fromPipe.fromStream(pipeStream));
    sameAsOriginal(fromPipe);
    std::remove(path.c_str());
}

TEST(HeightFieldFile, WidePathIsWrittenAsUtf8)
{
    const HeightField field(2, 1.0f, 1.0f, nullptr);
    // The narrow path holds the UTF-8 bytes of the same characters the wide literal holds as code
    // points, so fromFile finds the file only if toFile encoded the wide path as UTF-8.
    const std::string narrow = tempPath("h\xC3\xB6he \xE2\x82\xAC \xF0\x9F\x97\xBA.grd");
    std::wstring wide;
    // The temporary directory's bytes are widened one by one, so it is treated as one code point
    // per byte.
    for (char c : tempPath(""))
        wide += wchar_t(static_cast<unsigned char>(c));
    wide += L"h\u00F6he \u20AC \U0001F5FA.grd";
    ASSERT_TRUE(field.toFile(wide.c_str()));
    HeightField back;
    EXPECT_TRUE(back.fromFile(narrow.c_str()));
    std::remove(narrow.c_str());

    // Only with a 32-bit wchar_t can a lone surrogate stand as a single value. A surrogate has no
    // UTF-8 encoding, so the write must fail.
    if (sizeof(wchar_t) == 4) {
        const wchar_t loneSurrogate[] = {L'a', wchar_t(0xD800), L'b', 0};
        EXPECT_FALSE(field.toFile(loneSurrogate)) << "no UTF-8 for a lone surrogate";
    }
}

TEST(HeightFieldFile, WriteFailuresAreReported)
{
    const HeightField field(3, 1.0f, 1.0f, nullptr);
    const std::string emptyPath = tempPath("empty.grd");
    EXPECT_FALSE(HeightField().toFile(emptyPath.c_str())) << "an empty field is no file";
    EXPECT_FALSE(std::ifstream(emptyPath).good()) << "and leaves none behind";
    EXPECT_FALSE(field.toFile(tempPath("no/such/folder.grd").c_str()));
    EXPECT_FALSE(field.toFile(static_cast<const char*>(nullptr)));
    // On systems that have it, /dev/full opens but every write fails with no space left.
    if (std::ifstream("/dev/full").good()) {
        EXPECT_FALSE(field.toFile("/dev/full")) << "data lost when the disk is full";
    }
}

std::string header(std::uint32_t version, std::uint32_t n, float cellSizeX, float cellSizeY)
{
    std::string bytes;
    appendU32(bytes, version);
    appendU32(bytes, n);
    appendF32(bytes, cellSizeX);
    appendF32(bytes, cellSizeY);
    return bytes;
}

TEST(HeightFieldFile, BadFilesAreRejectedWithoutAllocatingWhatTheyPromise)
{
    const std::string good = Probe(3, 1.0f, 1.0f, randomHeights(3, 5, 9.0f).data()).bytes();
    // 16 header bytes, 9 heights, then 10 pyramid entries (levels of 9 and 1 cells) of two floats
    // each.
    ASSERT_EQ(good.size(), 16u + 4 * 9 + 8 * 10);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Overwrites one float of the good file. At 16 + 4 x 4 that is the fifth height, and at 16 + 4
    // x 9 + 4 it is the first pyramid entry's max.
    const auto patched = [&](std::size_t at, float value) {
        std::string bytes = good;
        std::memcpy(&bytes[at], &value, 4);
        return bytes;
    };
    const struct {
        std::string bytes;
        const char* what;
    } cases[] = {
        {header(2, 3, 1, 1) + good.substr(16), "format version 2"},
        {good.substr(0, 10), "header cut short"},
        {good.substr(0, 16 + 4 * 8), "n = 3 but only 8 heights"},
        {good.substr(0, good.size() - 4), "pyramid one float short"},
        {header(1, 0, 1, 1), "n = 0: no grid"},
        {header(1, 0xFFFFFFFFu, 1, 1), "n x n overflows even 64-bit byte counts"},
        {header(1, 65536, 1, 1), "n x n overflows 32 bits"},
        {header(1, HeightField::MaxSize, 1, 1), "n = 32768 promises 4 GiB of heights in 16 bytes"},
        {header(1, HeightField::MaxSize + 1, 1, 1) + std::string(64, '\0'), "n above the limit"},
        {header(1, 3, 0, 1) + good.substr(16), "zero cell size"},
        {header(1, 3, 1, -1) + good.substr(16), "negative cell size"},
        {header(1, 3, nan, 1) + good.substr(16), "NaN cell size"},
        {header(1, 3, 1, inf) + good.substr(16), "infinite cell size"},
        {patched(16 + 4 * 4, nan), "NaN height"},
        {patched(16 + 4 * 9 + 4, inf), "infinite pyramid entry"},
    };
    {
        // The probe sees the library's allocations: a good file's heights are one of them.
        const std::string bigger = Probe(33, 1.0f, 1.0f, nullptr).bytes();
        // Without this check, the later under-1-MiB limits could pass because the probe saw
        // nothing. A good n = 33 read must visibly allocate at least its heights.
        HeightField field;
        AllocationProbe probe;
        ASSERT_TRUE(field.fromBuffer(bigger.data(), unsigned(bigger.size())));
        ASSERT_GE(probe.largest(), 33u * 33u * sizeof(float));
    }
    const std::string path = tempPath("bad.grd");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(path, c.bytes);
        const auto check = [&](const char* reader, const auto& read) {
            // Each reader starts from a valid field, so the final check shows that a failed read
            // empties it rather than leaving old data behind.
            Probe field(2, 1.0f, 1.0f, nullptr);
            AllocationProbe probe;
            EXPECT_FALSE(read(field)) << reader;
            // 1 MiB is far below what the oversized headers promise, so any allocation sized from
            // them would exceed it.
            EXPECT_LT(probe.largest(), std::size_t(1) << 20) << reader;
            EXPECT_FALSE(field.valid()) << reader << ": a failed read leaves the field empty";
        };
        check("fromBuffer", [&](Probe& f) { return f.fromBuffer(c.bytes.data(), unsigned(c.bytes.size())); });
        check("fromStream", [&](Probe& f) {
            std::istringstream in(c.bytes);
            return f.fromStream(in);
        });
        check("fromStream without seeking", [&](Probe& f) {
            ForwardOnlyBuffer buffer(c.bytes);
            std::istream in(&buffer);
            return f.fromStream(in);
        });
        // fromFile reads the same bytes from disk, which writeFile put at path for this case.
        check("fromFile", [&](Probe& f) { return f.fromFile(path.c_str()); });
    }
    std::remove(path.c_str());

    HeightField field(2, 1.0f, 1.0f, nullptr);
    // A missing file and a null buffer must also be reported as failures and leave the field
    // invalid.
    EXPECT_FALSE(field.fromFile(tempPath("missing.grd").c_str()));
    EXPECT_FALSE(field.valid());
    EXPECT_FALSE(field.fromBuffer(nullptr, 100));
}

} // namespace
} // namespace tamov
