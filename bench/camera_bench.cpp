// Ray casts on a 257 x 257 terrain: the min/max pyramid against testing every quad's triangles.
#include <cmath>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "core/camera/HeightField.h"

namespace {

using tamov::HeightField;

// The grid has 257 points a side, so 256 cells of 10 m; the surface spans (kSide - 1) * kCell =
// 2560 m in each direction, which is the extent the rays use.
const unsigned int kSide = 257;
const float kCell = 10.0f;

// Forty Gaussian hills on a gentle slope, always the same.
const HeightField& terrain()
{
    // A function-local static, so the terrain is built once on the first call and shared by both
    // benchmarks; the fixed seed gives the same hills on every run with the same standard library.
    static const HeightField field = [] {
        std::mt19937 random(257);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        struct Hill {
            float x, y, radius, height;
        };
        std::vector<Hill> hills;
        for (int i = 0; i < 40; ++i) {
            // Hill centres fall anywhere in [0, 2570) m, slightly past the last grid point at 2560
            // m; radii are 50 to 300 m and heights 20 to 200 m.
            hills.push_back({unit(random) * kSide * kCell, unit(random) * kSide * kCell, (50 + 250 * unit(random)),
                             20 + 180 * unit(random)});
        }
        std::vector<float> heights(kSide * kSide);
        for (unsigned int y = 0; y < kSide; ++y) {
            for (unsigned int x = 0; x < kSide; ++x) {
                // The base slope rises 0.02 m per metre along x, so 51.2 m across the whole 2560
                // m.
                float h = 0.02f * x * kCell;
                for (const Hill& hill : hills) {
                    const float dx = x * kCell - hill.x, dy = y * kCell - hill.y;
                    // At a distance equal to the radius, a hill contributes its height times e^-1,
                    // about 37 % of it.
                    h += hill.height * std::exp(-(dx * dx + dy * dy) / (hill.radius * hill.radius));
                }
                // Row-major with x varying fastest, the layout the HeightField constructor is
                // given.
                heights[x + kSide * y] = h;
            }
        }
        return HeightField(kSide, kCell, kCell, heights.data());
    }();
    return field;
}

struct Ray {
    glm::vec3 origin, dir;
};

// Views a camera would have: 200 to 600 m up, looking 5 to 60 degrees down in any direction.
const std::vector<Ray>& rays()
{
    static const std::vector<Ray> all = [] {
        std::mt19937 random(4242);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::vector<Ray> out;
        const float extent = (kSide - 1) * kCell;
        for (int i = 0; i < 64; ++i) {
            const float x = extent * unit(random), y = extent * unit(random);
            // The origin is 200 to 600 m above the ground directly below it, so every ray starts
            // above the surface.
            const glm::vec3 origin(x, y, terrain().query(x, y) + 200 + 400 * unit(random));
            const float heading = 6.2831853f * unit(random);
            const float down = glm::radians(5 + 55 * unit(random));
            // Both components are scaled by cos(down), so dir has unit length and the hit
            // parameter t is a distance in metres.
            const glm::vec3 dir(std::cos(heading) * std::cos(down), std::sin(heading) * std::cos(down),
                                -std::sin(down));
            out.push_back({origin, dir});
        }
        return out;
    }();
    return all;
}

// The same surface as the height field's: four triangles around each quad's centre, nearest hit.
bool bruteForce(const HeightField& field, const glm::vec3& origin, const glm::vec3& dir, glm::vec3& hit)
{
    // Each quad is split into four triangles, (a,b,m), (b,d,m), (d,e,m) and (e,a,m), around a
    // centre m whose height is the mean of the four corners. Each triangle is tested with the
    // Möller-Trumbore method, with m as the shared vertex.
    const float sx = field.cellSizeX(), sy = field.cellSizeY();
    bool found = false;
    float best = 0.0f;
    for (unsigned int y = 0; y + 1 < field.size(); ++y) {
        for (unsigned int x = 0; x + 1 < field.size(); ++x) {
            const glm::vec3 a(x * sx, y * sy, field.queryCell(x, y));
            const glm::vec3 b((x + 1) * sx, y * sy, field.queryCell(x + 1, y));
            const glm::vec3 d((x + 1) * sx, (y + 1) * sy, field.queryCell(x + 1, y + 1));
            const glm::vec3 e(x * sx, (y + 1) * sy, field.queryCell(x, y + 1));
            const glm::vec3 m((x + 0.5f) * sx, (y + 0.5f) * sy, 0.25f * (a.z + b.z + d.z + e.z));
            // The ring repeats a at its end so that i + 1 closes the fan at the fourth triangle
            // without a wrap-around.
            const glm::vec3 ring[5] = {a, b, d, e, a};
            for (int i = 0; i < 4; ++i) {
                const glm::vec3 e1 = ring[i] - m, e2 = ring[i + 1] - m;
                const glm::vec3 p = glm::cross(dir, e2);
                const float det = glm::dot(e1, p);
                // A near-zero determinant means the ray runs parallel to the triangle's plane; the
                // threshold is the float epsilon.
                if (std::fabs(det) < 1.1920929e-7f)
                    continue;
                const float inv = 1.0f / det;
                const glm::vec3 s = origin - m;
                const float u = glm::dot(s, p) * inv;
                if (u < 0.0f || u > 1.0f)
                    continue;
                const glm::vec3 q = glm::cross(s, e1);
                const float v = glm::dot(dir, q) * inv;
                if (v < 0.0f || u + v > 1.0f)
                    continue;
                const float t = glm::dot(e2, q) * inv;
                // t >= 0 keeps only hits in front of the origin, and the smallest t over all 256 *
                // 256 * 4 = 262,144 triangles is the nearest hit.
                if (t >= 0.0f && (!found || t < best)) {
                    found = true;
                    best = t;
                }
            }
        }
    }
    // hit is written only when something was found; otherwise the caller's value is left as it
    // was.
    if (found)
        hit = origin + best * dir;
    return found;
}

void BM_RayIntersectPyramid(benchmark::State& state)
{
    const HeightField& field = terrain();
    int hits = 0;
    for (auto _ : state) {
        // Reset on each iteration, so the counter reports the hits of one pass over the 64 rays.
        hits = 0;
        for (const Ray& r : rays()) {
            glm::vec3 hit;
            hits += field.rayIntersect(r.origin, r.dir, hit);
            // Keeps the compiler from discarding the intersection whose result would otherwise go
            // unused.
            benchmark::DoNotOptimize(hit);
        }
    }
    // One item per ray cast, so the reported rate is rays per second.
    state.SetItemsProcessed(state.iterations() * std::int64_t(rays().size()));
    state.counters["hits"] = hits;
}
BENCHMARK(BM_RayIntersectPyramid)->Unit(benchmark::kMicrosecond);

void BM_RayIntersectBruteForce(benchmark::State& state)
{
    const HeightField& field = terrain();
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const Ray& r : rays()) {
            glm::vec3 hit;
            hits += bruteForce(field, r.origin, r.dir, hit);
            benchmark::DoNotOptimize(hit);
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(rays().size()));
    state.counters["hits"] = hits;
}
BENCHMARK(BM_RayIntersectBruteForce)->Unit(benchmark::kMillisecond);

} // namespace
