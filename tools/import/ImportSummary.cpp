/*
 * Renders an ImportSummary as the import's closing text. FormatSummary writes the fixed paragraph
 * of counts, extents and heights, then a block of resolution lines, then notes on resumed tiles
 * and limits, and last the credit lines that creditLines builds.
 */
#include "ImportSummary.h"

#include <algorithm>
#include <cstdio>

namespace tamov::import {

namespace {

// The credits written, on one line, and a warning when the limit left some out.
std::string creditLines(const ImportSummary& s)
{
    // Stays empty when there are no credits, so no "credits:" line is written at all.
    std::string lines;
    // The first credit opens the line with its label and each later one follows a "; ". A link
    // appears in angle brackets only when it is non-empty, so credits A (link u) and B (no link)
    // give "  credits: A <u>; B".
    for (const Credit& c : s.credits)
        lines += (lines.empty() ? "  credits: " : "; ") + c.text + (c.link.empty() ? "" : " <" + c.link + ">");
    // The newline is added only once the line exists, so an empty credit list adds nothing.
    if (!lines.empty())
        lines += "\n";
    // This warning is independent of the credits line and can appear even when no credit was
    // written.
    if (s.creditsLeftOut > 0)
        lines += "  warning: " + std::to_string(s.creditsLeftOut) +
                 " of the credits left out: a scenario shows at most " + std::to_string(CreditLimits::MaxCredits) +
                 "\n";
    // Each line already ends in a newline, so callers can append the result directly.
    return lines;
}

} // namespace

std::string FormatSummary(const std::string& folder, const ImportSummary& s)
{
    // snprintf cuts off text that does not fit these fixed buffers, so a very long folder path or
    // system name shortens the paragraph.
    char line[1024];
    char resolutions[400];
    // Metres per texture pixel is tileSize divided by textureEdge. A 1000 m tile with a 2048-pixel
    // edge gives 0.49 m. max(1u, ...) keeps a zero edge from dividing by zero, and in that case
    // the tile size itself is printed.
    std::snprintf(resolutions, sizeof resolutions,
                  "  ground cells of %.2f m (elevation models: %.2f m), textures of %u pixels a tile, %.2f m a pixel "
                  "(imagery: %.2f m), an overview of %u pixels\n"
                  "  height field of %u x %u points, cells of %.2f x %.2f m\n",
                  static_cast<double>(s.groundCell), s.demResolution, s.textureEdge,
                  s.tileSize / std::max(1u, s.textureEdge), s.imageResolution, s.lodEdge, s.fieldSize, s.fieldSize,
                  static_cast<double>(s.fieldCellX), static_cast<double>(s.fieldCellY));
    // Holds the optional lines: resumed tiles, each limit, then the credits.
    std::string caps;
    if (s.tilesResumed > 0)
        caps += "  " + std::to_string(s.tilesResumed) + " tiles taken from the stopped run\n";
    for (const std::string& cap : s.caps)
        caps += "  limited: " + cap + "\n";
    caps += creditLines(s);
    // bytes are shown in decimal megabytes (1e6), and files is widened to unsigned long long to
    // match %llu.
    std::snprintf(line, sizeof line,
                  "import: wrote %s in %.2f s: %llu files, %.1f MB\n"
                  "  %s, %d x %d tiles of %.0f m, %d tile files\n"
                  "  terrain from %.1f to %.1f m, %zu heights filled\n"
                  "  %d buildings (%d invalid skipped), %d places (%d invalid skipped)\n"
                  "  %d models (%d textures missing)\n",
                  folder.c_str(), s.seconds, static_cast<unsigned long long>(s.files),
                  static_cast<double>(s.bytes) / 1e6, s.cs.c_str(), s.rows, s.cols, s.tileSize, s.tiles,
                  static_cast<double>(s.lowest), static_cast<double>(s.highest), s.heightsFilled, s.buildings,
                  s.buildingsSkipped, s.places, s.placesSkipped, s.models, s.modelTexturesMissing);
    // The order is the main paragraph, then the resolutions, then the optional lines.
    return line + std::string(resolutions) + caps;
}

} // namespace tamov::import
