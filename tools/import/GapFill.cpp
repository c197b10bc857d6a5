#include "GapFill.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace tamov::import {

namespace {

// One level of the pyramid: values and their weights (0 to 1), rows first.
struct Level {
    unsigned int width = 0;
    unsigned int height = 0;
    std::vector<float> value;
    std::vector<float> weight;
};

// Runs rows(begin, end) over [0, count) in bands on up to jobs threads; small grids stay on the
// calling thread, where starting threads costs more than it saves.
template <typename Rows>
void forRows(unsigned int count, std::size_t points, unsigned int jobs, const Rows& rows)
{
    const unsigned int threads = points < (1u << 18) ? 1u : std::max(1u, std::min(jobs, count));
    if (threads == 1) {
        rows(0u, count);
        return;
    }
    std::vector<std::thread> workers;
    const unsigned int band = (count + threads - 1) / threads;
    for (unsigned int t = 1; t < threads; ++t) {
        const unsigned int begin = std::min(count, t * band), end = std::min(count, begin + band);
        workers.emplace_back([&rows, begin, end] { rows(begin, end); });
    }
    rows(0u, std::min(count, band));
    for (std::thread& w : workers)
        w.join();
}

// The level above fine: each point the weighted mean of the (up to) 2 x 2 points below it, its
// weight their sum up to 1.
Level pull(const Level& fine, unsigned int jobs)
{
    Level coarse;
    coarse.width = (fine.width + 1) / 2;
    coarse.height = (fine.height + 1) / 2;
    const std::size_t points = static_cast<std::size_t>(coarse.width) * coarse.height;
    coarse.value.assign(points, 0.0f);
    coarse.weight.assign(points, 0.0f);
    forRows(coarse.height, points, jobs, [&](unsigned int begin, unsigned int end) {
        for (unsigned int j = begin; j < end; ++j)
            for (unsigned int i = 0; i < coarse.width; ++i) {
                double sum = 0.0, weights = 0.0;
                for (unsigned int y = 2 * j; y < std::min(2 * j + 2, fine.height); ++y)
                    for (unsigned int x = 2 * i; x < std::min(2 * i + 2, fine.width); ++x) {
                        const std::size_t k = static_cast<std::size_t>(y) * fine.width + x;
                        const double w = fine.weight[k];
                        if (w > 0.0) {
                            sum += w * fine.value[k];
                            weights += w;
                        }
                    }
                const std::size_t k = static_cast<std::size_t>(j) * coarse.width + i;
                coarse.value[k] = weights > 0.0 ? static_cast<float>(sum / weights) : 0.0f;
                coarse.weight[k] = static_cast<float>(std::min(1.0, weights));
            }
    });
    return coarse;
}

// Completes fine from the complete level above: a point of weight w keeps w of its own value and
// takes the rest from the bilinear value of the level above at its centre.
void push(Level& fine, const Level& coarse, unsigned int jobs)
{
    const std::size_t points = static_cast<std::size_t>(fine.width) * fine.height;
    auto coarseAt = [&](unsigned int i, unsigned int j) {
        return coarse.value[static_cast<std::size_t>(j) * coarse.width + i];
    };
    forRows(fine.height, points, jobs, [&](unsigned int begin, unsigned int end) {
        for (unsigned int j = begin; j < end; ++j) {
            // The centre of fine point (i, j) in the coarse grid's point coordinates.
            const double y = std::clamp((j - 0.5) / 2.0, 0.0, static_cast<double>(coarse.height - 1));
            const unsigned int y0 = static_cast<unsigned int>(y), y1 = std::min(y0 + 1, coarse.height - 1);
            const double fy = y - y0;
            for (unsigned int i = 0; i < fine.width; ++i) {
                const std::size_t k = static_cast<std::size_t>(j) * fine.width + i;
                const double w = fine.weight[k];
                if (w >= 1.0)
                    continue;
                const double x = std::clamp((i - 0.5) / 2.0, 0.0, static_cast<double>(coarse.width - 1));
                const unsigned int x0 = static_cast<unsigned int>(x), x1 = std::min(x0 + 1, coarse.width - 1);
                const double fx = x - x0;
                const double above = (1.0 - fy) * ((1.0 - fx) * coarseAt(x0, y0) + fx * coarseAt(x1, y0)) +
                                     fy * ((1.0 - fx) * coarseAt(x0, y1) + fx * coarseAt(x1, y1));
                fine.value[k] = static_cast<float>((w > 0.0 ? w * fine.value[k] : 0.0) + (1.0 - w) * above);
            }
        }
    });
}

} // namespace

std::size_t FillGaps(std::vector<float>& values, unsigned int width, unsigned int height, unsigned int jobs)
{
    const std::size_t points = static_cast<std::size_t>(width) * height;
    std::vector<Level> levels(1);
    Level& base = levels[0];
    base.width = width;
    base.height = height;
    base.weight.resize(points);
    std::size_t missing = 0;
    for (std::size_t k = 0; k < points; ++k) {
        const bool known = !std::isnan(values[k]);
        base.weight[k] = known ? 1.0f : 0.0f;
        missing += !known;
    }
    if (missing == 0)
        return 0;
    if (missing == points) {
        std::fill(values.begin(), values.end(), 0.0f);
        return missing;
    }
    base.value.swap(values);
    while (levels.back().width > 1 || levels.back().height > 1) {
        Level next = pull(levels.back(), jobs);
        levels.push_back(std::move(next));
    }
    for (std::size_t l = levels.size() - 1; l-- > 0;)
        push(levels[l], levels[l + 1], jobs);
    values.swap(levels[0].value);
    return missing;
}

} // namespace tamov::import
