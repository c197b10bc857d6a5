#pragma once

#include "vis/render/FeatureInfo.h"
#include "vis/sff/SceneData.h"
#include "vis/sff/SffRecordCallback.h"

#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tamov {

/// Builds SceneData from the events of one scene file: materials, optimised meshes with their
/// feature ranges, the root node's primitives and the instances. Used by the reader's thread.
class SffReadCallback : public SffRecordCallback {
public:
    /// target is not owned; it receives what the file holds.
    explicit SffReadCallback(SceneData* target);

    /// Most bytes the scene may hold while it is built (vertices, indices, feature ranges,
    /// materials, meshes, instances, names). Every allocation is checked against it first; the
    /// first that does not fit stops the file (stopped(), overBudget()). Unlimited by default.
    void setMemoryLimit(std::size_t bytes) { m_limit = bytes; }
    bool overBudget() const { return m_overBudget; }
    bool stopped() const override { return m_overBudget; }
    /// Bytes counted so far.
    std::size_t heldBytes() const { return m_held; }

    void beginGroupTag64() override;
    void beginGroupTag65() override;
    void beginFeature(std::uint64_t value) override;
    void beginMesh(std::uint64_t value) override;
    void beginMaterial(std::uint64_t value) override;
    void beginInstance(std::uint64_t value) override;
    void beginGroupTag70(std::uint8_t flag) override;
    void beginGroup(std::uint64_t value) override;
    void endGroup(int tag, std::uint64_t value) override;
    void positions(const float* xyz, int count) override;
    void normals(const float* xyz, int count) override;
    void texcoords(const float* uv, int count, int channel) override;
    void colors(const std::uint8_t* rgba, int count) override;
    void localIds(const std::uint32_t* ids, int count) override;
    void indices(const std::uint32_t* values, int count) override;
    void shaderName(const char* text) override;
    void textureName(const char* text) override;
    void instanceName(const char* text) override;
    void materialColor(const float* rgba) override;
    void matrix(const float* m) override;

    /// Ends a mesh group that the data left open, as its end marker would, so that no mesh of the
    /// scene stays unoptimised. Call once the reader is done.
    void finish();

    /// The entries that empty mesh groups declared so far; local feature IDs index into it.
    const std::vector<FeatureInfo>& features() const { return m_features; }

private:
    /// Counts bytes about to be allocated; false (and the file stopped) when they do not fit.
    bool take(std::size_t bytes);
    /// Counts an array of count values of size bytes each; false when it does not fit.
    bool takeArray(int count, std::size_t size);
    Mesh* currentMesh();
    SceneData::Material* lastMaterial();
    void endFeature();
    void endMesh();
    void endInstance();

    std::vector<std::uint32_t> m_tags;
    SceneData* m_target;
    // An index, not a pointer: it stays valid while the mesh array grows.
    std::ptrdiff_t m_currentMesh = -1;
    std::uint16_t m_classID = 0xFFFF;
    std::uint64_t m_featureID = ~std::uint64_t(0);
    int m_featureDepth = 0;
    std::vector<FeatureInfo> m_features;
    std::string m_pendingName;
    glm::mat4 m_pendingTransform{1.0f};
    std::uint8_t m_textureSwitch = 0;
    std::vector<float> m_colorScratch;
    std::size_t m_limit = SIZE_MAX;
    std::size_t m_held = 0;
    bool m_overBudget = false;
};

} // namespace tamov
