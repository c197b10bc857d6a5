#pragma once

#include <cstdint>

namespace tamov::demo {

/// The 64-bit finaliser of splitmix64: a hash whose result is the same on every platform.
std::uint64_t Mix(std::uint64_t x);

/// Random numbers for the generator: splitmix64 with our own conversions, because the standard
/// distributions may give other numbers with another standard library, and a seed must always give
/// the same scenario. One generator per thread.
class DemoRandom {
public:
    explicit DemoRandom(std::uint64_t seed) : m_state(seed) {}

    /// A generator for one named part of the scenario (a purpose and up to three indices): parts
    /// do not depend on the order in which they are generated, so tiles can be made in parallel.
    static DemoRandom For(std::uint64_t seed, std::uint64_t purpose, std::uint64_t a = 0, std::uint64_t b = 0,
                          std::uint64_t c = 0);

    std::uint64_t next();
    /// In [0, 1).
    double uniform();
    /// In [lo, hi).
    double range(double lo, double hi);
    /// In [0, n); 0 for n <= 0.
    int below(int n);
    bool chance(double p);

private:
    std::uint64_t m_state;
};

/// Smooth value noise on the integer lattice, in [0, 1].
double ValueNoise(std::uint64_t seed, double x, double y);
/// Sum of octaves of value noise, each half as strong and twice as fine; in [0, 1].
double Fbm(std::uint64_t seed, double x, double y, int octaves);
/// Value noise over the unit square that repeats seamlessly: period lattice cells per side, octaves
/// of twice the period each. For textures that tile. In [0, 1].
double TileableFbm(std::uint64_t seed, double u, double v, int period, int octaves);

} // namespace tamov::demo
