#pragma once

#include <cstddef>
#include <vector>

namespace tamov::import {

/// Fills the NaN points of a width x height grid (rows first) from the values around them by
/// push-pull: a pyramid of weighted 2 x 2 averages is pulled up to one point, then pushed down,
/// each missing point taking the bilinear value of the level above. Points with a value keep it;
/// a filled point is a weighted average of values, so it lies between the lowest and highest of
/// them. Time and memory linear in the grid; rows are shared among jobs threads (the result does
/// not depend on jobs). A grid without any value becomes flat at 0. Returns the number of points
/// filled. The calling thread only; values must hold width x height points.
std::size_t FillGaps(std::vector<float>& values, unsigned int width, unsigned int height, unsigned int jobs);

} // namespace tamov::import
