/*
 * Gives deterministic pseudo-random numbers and noise for the demo generator. Mix scrambles 64
 * bits. For hashes a seed, a purpose and up to three values into a starting state, so each purpose
 * and place gets its own repeatable stream, whatever the call order. next steps the state by a
 * fixed odd constant and mixes it. The noise functions hash integer lattice points into values in
 * [0, 1) and blend them smoothly; Fbm sums halving octaves, and TileableFbm wraps the lattice so
 * that it repeats over unit u and v.
 */
#include "DemoRandom.h"

#include <cmath>
#include <initializer_list>

namespace tamov::demo {

std::uint64_t Mix(std::uint64_t x)
{
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    return x;
}

DemoRandom DemoRandom::For(std::uint64_t seed, std::uint64_t purpose, std::uint64_t a, std::uint64_t b, std::uint64_t c)
{
    std::uint64_t h = Mix(seed + 0x9E3779B97F4A7C15ull);
    for (std::uint64_t part : {purpose, a, b, c})
        h = Mix(h ^ (part + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2)));
    return DemoRandom(h);
}

std::uint64_t DemoRandom::next()
{
    m_state += 0x9E3779B97F4A7C15ull;
    return Mix(m_state);
}

double DemoRandom::uniform()
{
    // The top 53 bits scaled by 2^-53 give evenly spaced doubles in [0, 1); 1.0 is never returned.
    return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); // 53 bits
}

double DemoRandom::range(double lo, double hi)
{
    return lo + (hi - lo) * uniform();
}

int DemoRandom::below(int n)
{
    // Zero or negative n gives 0 instead of dividing by zero.
    if (n <= 0)
        return 0;
    return static_cast<int>(next() % static_cast<std::uint64_t>(n));
}

bool DemoRandom::chance(double p)
{
    // p of 0 or less is never true; p of 1 or more is always true.
    return uniform() < p;
}

namespace {

double lattice(std::uint64_t seed, std::int64_t x, std::int64_t y)
{
    // Each coordinate is multiplied by its own odd constant before mixing, so neighbouring points
    // get unrelated values; the result is in [0, 1) like uniform.
    const std::uint64_t h = Mix(seed ^ Mix(static_cast<std::uint64_t>(x) * 0x8CB92BA72F3D8DD7ull ^
                                           static_cast<std::uint64_t>(y) * 0xD6E8FEB86659FD93ull));
    return static_cast<double>(h >> 11) * (1.0 / 9007199254740992.0);
}

double smooth(double t)
{
    // 6t^5 - 15t^4 + 10t^3 maps 0 to 0, 0.5 to 0.5 and 1 to 1, with flat first and second
    // derivatives at both ends, so cell edges show no creases.
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

} // namespace

double ValueNoise(std::uint64_t seed, double x, double y)
{
    // Floor, not truncation, keeps negative coordinates right: x = -0.25 lies in cell -1 with t =
    // 0.75.
    const double fx = std::floor(x), fy = std::floor(y);
    const auto ix = static_cast<std::int64_t>(fx), iy = static_cast<std::int64_t>(fy);
    const double tx = smooth(x - fx), ty = smooth(y - fy);
    const double a = lattice(seed, ix, iy), b = lattice(seed, ix + 1, iy);
    const double c = lattice(seed, ix, iy + 1), d = lattice(seed, ix + 1, iy + 1);
    return (a + (b - a) * tx) * (1.0 - ty) + (c + (d - c) * tx) * ty;
}

double Fbm(std::uint64_t seed, double x, double y, int octaves)
{
    double sum = 0.0, weight = 1.0, total = 0.0;
    for (int i = 0; i < octaves; ++i) {
        // Each octave has its own seed, twice the frequency and half the weight. Dividing by the
        // total weight keeps the result in [0, 1); zero octaves give 0.
        sum += weight * ValueNoise(seed + static_cast<std::uint64_t>(i) * 0x51ED27ull, x, y);
        total += weight;
        weight *= 0.5;
        x *= 2.0;
        y *= 2.0;
    }
    return total > 0.0 ? sum / total : 0.0;
}

double TileableFbm(std::uint64_t seed, double u, double v, int period, int octaves)
{
    double sum = 0.0, weight = 1.0, total = 0.0;
    for (int i = 0; i < octaves; ++i, period *= 2, weight *= 0.5) {
        const std::uint64_t octaveSeed = seed + static_cast<std::uint64_t>(i) * 0x51ED27ull;
        // u and v are wrapped into [0, 1) and then scaled to the lattice period, which doubles
        // each octave so that every octave still tiles.
        const double x = (u - std::floor(u)) * period, y = (v - std::floor(v)) * period;
        const double fx = std::floor(x), fy = std::floor(y);
        const auto ix = static_cast<std::int64_t>(fx) % period, iy = static_cast<std::int64_t>(fy) % period;
        // The far corner wraps to column 0, so u near 1 blends towards the same values as u = 0;
        // with period 4, x = 3.6 uses columns 3 and 0.
        const auto jx = (ix + 1) % period, jy = (iy + 1) % period;
        const double tx = smooth(x - fx), ty = smooth(y - fy);
        const double a = lattice(octaveSeed, ix, iy), b = lattice(octaveSeed, jx, iy);
        const double c = lattice(octaveSeed, ix, jy), d = lattice(octaveSeed, jx, jy);
        sum += weight * ((a + (b - a) * tx) * (1.0 - ty) + (c + (d - c) * tx) * ty);
        total += weight;
    }
    return total > 0.0 ? sum / total : 0.0;
}

} // namespace tamov::demo
