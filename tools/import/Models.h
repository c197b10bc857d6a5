#pragma once

#include "OutputFolder.h"

#include "vis/sff/SffWriter.h"

#include <glm/vec3.hpp>

#include <string>

namespace tamov::import {

/// A model converted for the scenario: its scene file in model coordinates (metres, z up, origin
/// where the file has it) and its bounds.
struct ModelScene {
    SffWriter file;
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
    int textures = 0;
    /// Textures the file names but that could not be read: their surfaces keep the material colour.
    int missingTextures = 0;
};

/// Reads a model with assimp (glTF/GLB, OBJ, COLLADA, and KMZ: the first COLLADA file inside),
/// honouring the file's units and up axis. Its textures are written as DDS files named
/// name + "_<n>.dds" (relative to the data folder) through out. False with a message naming the
/// file when it cannot be read or holds no triangles.
bool LoadModel(const std::string& path, const std::string& name, OutputFolder& out, const std::string& data,
               ModelScene& scene, std::string& error);

} // namespace tamov::import
