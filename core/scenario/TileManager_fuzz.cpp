// Builds a tile grid from an arbitrary "tiling" document and runs a frame's queries against it.
#include "core/scenario/TileManager.h"
#include "core/base/Logger.h"
#include "core/camera/Camera.h"
#include "core/json/JsonNode.h"
#include "core/scenario/Layer.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

using namespace tamov;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const JsonNode tiling = JsonNode::Read(in);
    TileManager tiles(tiling, Logger::Standard());

    const Camera cameras[] = {
        Camera(glm::vec3(0, 0, 500), glm::vec3(100, 100, 0), glm::vec3(0, 0, 1), 60, 1.3f, 1, 15000),
        Camera(glm::vec3(-1e6f, 3, 2), glm::vec3(0, 0, 0), glm::vec3(0, 0, 1), 30, 2, 0.5f, 1e7f),
    };
    for (const Camera& camera : cameras) {
        tiles.resetQuery(&camera);
        unsigned int row = 0, col = 0, handed = 0;
        while (tiles.getNextTile(row, col) && handed++ < 64) {
            for (unsigned int i = 0; i < tiles.layers(); ++i)
                tiles.isVisible(&camera, row, col, tiles.layer(i));
            tiles.isInQuery(9, row, col);
        }
    }
    // Writing a grid near the million-tile limit is correct but takes seconds under the sanitizers,
    // past the time a single input may take; the queries above ran at any size.
    if (std::uint64_t(tiles.rows()) * tiles.cols() > 65536)
        return 0;
    tiles.layer("added")->set(0, 0, 0, 1);
    tiles.resetQuery(&cameras[0]);
    JsonNode written;
    tiles.writeToNode(written);
    return 0;
}
