#pragma once

#include <glm/vec3.hpp>

#include <string>
#include <vector>

namespace tamov {

/// A model file placed in the scene; an empty name marks a free slot.
struct PlacedModel {
    std::string name;
    glm::vec3 position{0.0f};
    /// Radians about the vertical axis.
    float angle = 0.0f;
};

/// The models the page placed, in slots whose indexes stay valid while others are removed. Main
/// (render) thread only.
class PlacedModels {
public:
    /// Index of the record now holding name (null is empty): the first free slot, else a new one.
    unsigned int add(const char* name);
    /// Frees the slot (removes the last record); an index without a record is ignored.
    void remove(unsigned int index);
    /// Null for an index without a record.
    PlacedModel* at(unsigned int index);
    const std::vector<PlacedModel>& all() const { return m_models; }

private:
    std::vector<PlacedModel> m_models;
};

} // namespace tamov
