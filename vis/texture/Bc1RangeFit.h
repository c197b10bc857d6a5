#pragma once

namespace tamov {

/// Encodes a 4 x 4 block of opaque RGBA pixels (rows first, 64 bytes) as one BC1 (DXT1) block of 8
/// bytes in four-colour mode: endpoints from the colours' bounding box along the diagonal that
/// follows their spread, inset by a sixteenth, then refitted once by least squares to the indices
/// chosen. A fraction of stb_dxt's time for a little more error (texture_bench's BM_DxtEncode).
void EncodeBc1RangeFit(const unsigned char* rgba, unsigned char* block);

} // namespace tamov
