/*
 * Turns the reader's record events into SceneData, using a stack of group tags so that each end
 * marker reaches the handler of the group it closes. Feature groups set a current class
 * (outermost) and feature ID (next level). Empty mesh groups copy these into the feature list, and
 * instances copy them whole. A mesh group opens one mesh that vertex, index and ID records fill;
 * its end optimises the mesh and pairs it with the last material. Every allocation is first
 * counted by take() against the memory limit, and the first refusal sets the flag that stopped()
 * reports.
 */
#include "vis/sff/SffReadCallback.h"

#include <cstring>

namespace tamov {

namespace {

// These values are pushed on m_tags. endGroup acts only on the feature, mesh and instance tags;
// the others (68 for materials, 64, 65, 70, and kOtherGroupTag for any other group) are just
// popped.
constexpr std::uint32_t kFeatureTag = 66;
constexpr std::uint32_t kMeshTag = 67;
constexpr std::uint32_t kInstanceTag = 69;
constexpr std::uint32_t kOtherGroupTag = 127;
// Only the prefix is compared, so any shader name starting with these 20 characters qualifies.
constexpr char kWaterShader[] = "BUILTIN_WATER_SHADER";

// An element appended to a vector may cost twice its size while the vector doubles.
template <typename T>
constexpr std::size_t kAppendCost = 2 * sizeof(T);

} // namespace

SffReadCallback::SffReadCallback(SceneData* target) : m_target(target)
{
}

// Once over budget, every later call fails, even for zero bytes. Comparing against m_limit -
// m_held cannot overflow, because m_held only grows by amounts that fit. Example: with limit 100
// and 90 held, 10 bytes fit and 11 set m_overBudget.
bool SffReadCallback::take(std::size_t bytes)
{
    if (m_overBudget || bytes > m_limit - m_held) {
        m_overBudget = true;
        return false;
    }
    m_held += bytes;
    return true;
}

bool SffReadCallback::takeArray(int count, std::size_t size)
{
    // A zero or negative count counts nothing and reports success. The count is widened first, so
    // the product is formed in size_t.
    return count <= 0 || take(static_cast<std::size_t>(count) * size);
}

Mesh* SffReadCallback::currentMesh()
{
    // Returns null with no target or no open mesh, which is how vertex records outside a mesh
    // group get ignored.
    if (!m_target || m_currentMesh < 0)
        return nullptr;
    return &m_target->meshes[static_cast<std::size_t>(m_currentMesh)];
}

SceneData::Material* SffReadCallback::lastMaterial()
{
    if (!m_target || m_target->materials.empty())
        return nullptr;
    return &m_target->materials.back();
}

void SffReadCallback::beginGroupTag64()
{
    m_tags.push_back(64);
}
void SffReadCallback::beginGroupTag65()
{
    m_tags.push_back(65);
}
// The flag outlives its group: endGroup pops 70 without resetting it, so texture names stay hidden
// or shown until the next tag-70 group.
void SffReadCallback::beginGroupTag70(std::uint8_t flag)
{
    m_tags.push_back(70);
    m_textureSwitch = flag;
}
// Any group without its own handler gets kOtherGroupTag, so its end marker still pops exactly one
// entry.
void SffReadCallback::beginGroup(std::uint64_t)
{
    m_tags.push_back(kOtherGroupTag);
}

void SffReadCallback::beginFeature(std::uint64_t value)
{
    m_tags.push_back(kFeatureTag);
    // The outermost feature group sets the class (low 16 bits of its value) and the next one the
    // feature ID. Deeper groups only raise the depth, so their ends unwind in step.
    if (m_featureDepth == 0)
        m_classID = static_cast<std::uint16_t>(value);
    else if (m_featureDepth == 1)
        m_featureID = value;
    ++m_featureDepth;
}

void SffReadCallback::beginMesh(std::uint64_t)
{
    m_tags.push_back(kMeshTag);
    // A mesh group opened while a mesh is open adds no mesh, and neither does one the budget
    // refuses. In the refused case its records find no current mesh and are dropped.
    if (!m_target || m_currentMesh >= 0 || !take(kAppendCost<Mesh>))
        return;
    m_target->meshes.emplace_back();
    m_currentMesh = static_cast<std::ptrdiff_t>(m_target->meshes.size()) - 1;
}

void SffReadCallback::beginMaterial(std::uint64_t)
{
    m_tags.push_back(68);
    // A refused material is not added, so later colour or texture records go to the material
    // before it, if there is one.
    if (m_target && take(kAppendCost<SceneData::Material>))
        m_target->materials.emplace_back();
}

void SffReadCallback::beginInstance(std::uint64_t)
{
    m_tags.push_back(kInstanceTag);
}

void SffReadCallback::endGroup(int, std::uint64_t)
{
    // The int tag passed by the reader is not used; this object's own stack decides. An end marker
    // with nothing open is ignored.
    if (m_tags.empty())
        return;
    const std::uint32_t tag = m_tags.back();
    m_tags.pop_back();
    switch (tag) {
    case kFeatureTag: endFeature(); break;
    case kMeshTag: endMesh(); break;
    case kInstanceTag: endInstance(); break;
    default: break;
    }
}

void SffReadCallback::endFeature()
{
    // Leaving the outermost level resets the class to 0xFFFF, and leaving the second level resets
    // the feature ID. Example: with groups 5 and 42 open, the first end keeps class 5 and clears
    // the ID; the second end clears the class.
    if (m_featureDepth == 0)
        return;
    --m_featureDepth;
    if (m_featureDepth == 0)
        m_classID = 0xFFFF;
    else if (m_featureDepth == 1)
        m_featureID = ~std::uint64_t(0);
}

void SffReadCallback::endMesh()
{
    // Only the group that made the current mesh ends it; a mesh group nested in another, or one
    // whose mesh is already finished, must not remove someone else's mesh.
    Mesh* mesh = currentMesh();
    // Whichever mesh end marker comes first after the mesh was created ends it, including that of
    // a mesh group nested inside. Later ones find m_currentMesh at -1 and return here.
    if (!mesh)
        return;
    const bool hasVertices = mesh->getVtxCount() != 0;
    // Optimising interleaves the vertices into one more array; the feature ranges are counted once
    // they exist (at most one per drawn index, so a small multiple of the indices counted).
    const std::size_t interleaved = static_cast<std::size_t>(mesh->getVtxCount()) * mesh->getVtxSize() * sizeof(float);
    // With vertices, this counts the interleaved copy plus one primitive and one material, whether
    // or not a default material gets added. Example: 3 vertices of 3 floats give 3*3*4 = 36 bytes
    // plus both append costs. A mesh without vertices costs one feature-list entry.
    const bool kept = hasVertices ? take(interleaved + kAppendCost<std::pair<std::int32_t, std::int32_t>> +
                                         kAppendCost<SceneData::Material>)
                                  : take(kAppendCost<FeatureInfo>);
    if (kept && hasVertices) {
        mesh->optimize(&m_features);
        // The result is not checked: if the ranges do not fit, the mesh is kept but stopped()
        // turns true.
        take(mesh->ranges().size() * sizeof(Mesh::Range));
        // A mesh before any material would name material -1: it gets the default material.
        if (m_target->materials.empty())
            m_target->materials.emplace_back();
        // Pairs the mesh index with the index of the last material begun so far.
        m_target->root.primitives.emplace_back(static_cast<std::int32_t>(m_currentMesh),
                                               static_cast<std::int32_t>(m_target->materials.size() - 1));
    } else {
        // A mesh group without vertices declares the next entry of the file's feature list.
        if (kept)
            m_features.emplace_back(static_cast<std::int16_t>(m_classID), static_cast<std::int64_t>(m_featureID));
        // Also reached when the budget refused a mesh with vertices, which drops that mesh.
        // m_target is non-null here because currentMesh() returned a mesh.
        m_target->meshes.pop_back();
    }
    m_currentMesh = -1;
}

void SffReadCallback::finish()
{
    // Does nothing when no mesh is open.
    endMesh();
}

void SffReadCallback::endInstance()
{
    // Unnamed instances are dropped. The name's bytes are counted only here, together with the
    // instance.
    if (m_target && !m_pendingName.empty() && take(kAppendCost<SceneData::Instance> + m_pendingName.size())) {
        SceneData::Instance instance;
        instance.transform = m_pendingTransform;
        instance.name = m_pendingName;
        // Takes the class and feature ID of the feature groups open when the instance ends.
        instance.feature = FeatureInfo(static_cast<std::int16_t>(m_classID), static_cast<std::int64_t>(m_featureID));
        m_target->instances.push_back(std::move(instance));
    }
    // Reset on every end, whether or not an instance was added, so the next instance starts
    // unnamed with an identity transform.
    m_pendingName.clear();
    m_pendingTransform = glm::mat4(1.0f);
}

void SffReadCallback::positions(const float* xyz, int count)
{
    Mesh* mesh = currentMesh();
    if (mesh && takeArray(count, 3 * sizeof(float)))
        mesh->setVertexData(Position, count, xyz);
}

void SffReadCallback::normals(const float* xyz, int count)
{
    Mesh* mesh = currentMesh();
    if (mesh && takeArray(count, 3 * sizeof(float)))
        mesh->setVertexData(Normal, count, xyz);
}

void SffReadCallback::texcoords(const float* uv, int count, int channel)
{
    // Only channel 0 is kept, and only when the last material has a name, whether that name came
    // from a texture or from the water shader.
    if (channel != 0)
        return;
    const SceneData::Material* material = lastMaterial();
    if (!material || material->name.empty())
        return;
    Mesh* mesh = currentMesh();
    if (mesh && takeArray(count, 2 * sizeof(float)))
        mesh->setVertexData(Uv, count, uv);
}

void SffReadCallback::colors(const std::uint8_t* rgba, int count)
{
    Mesh* mesh = currentMesh();
    // The scratch array and the mesh's copy.
    if (!mesh || count < 0 || !takeArray(count, 2 * 4 * sizeof(float)))
        return;
    // Four bytes per vertex become floats of byte / 255, so 51 gives 0.2. The scratch buffer is
    // reused across calls.
    const std::size_t n = static_cast<std::size_t>(count) * 4;
    m_colorScratch.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        m_colorScratch[i] = rgba[i] / 255.0f;
    mesh->setVertexData(PerVertexColor, count, m_colorScratch.data());
}

void SffReadCallback::localIds(const std::uint32_t* ids, int count)
{
    // Local IDs index m_features, so they are dropped until an empty mesh group has declared an
    // entry. The list given to optimize() is the one standing when the mesh ends.
    if (m_features.empty() || count == 0)
        return;
    Mesh* mesh = currentMesh();
    if (mesh && takeArray(count, sizeof(std::uint32_t)))
        mesh->setLocalIDs(count, ids);
}

void SffReadCallback::indices(const std::uint32_t* values, int count)
{
    Mesh* mesh = currentMesh();
    // All count indices are counted, but only count / 3 whole triangles are passed on: 7 indices
    // give 2.
    if (mesh && takeArray(count, sizeof(std::uint32_t)))
        mesh->setIndices(count / 3, values);
}

void SffReadCallback::shaderName(const char* text)
{
    SceneData::Material* material = lastMaterial();
    // The whole text, suffix included, replaces the name, even a texture name set earlier.
    if (material && std::strncmp(text, kWaterShader, sizeof kWaterShader - 1) == 0 && take(std::strlen(text)))
        material->name = text;
}

void SffReadCallback::textureName(const char* text)
{
    SceneData::Material* material = lastMaterial();
    // Four extra bytes are counted up front for the ".dds" that may be appended.
    if (m_textureSwitch != 0 || !material || !take(std::strlen(text) + 4))
        return;
    material->name = text;
    // Textures are stored as DDS beside the name the authoring tool wrote.
    if (material->name.find(".rgb") != std::string::npos)
        material->name += ".dds";
}

void SffReadCallback::instanceName(const char* text)
{
    // Held until its instance ends; counted then, with the instance.
    if (std::strlen(text) <= m_limit - m_held)
        m_pendingName = text;
    else
        m_overBudget = true;
}

void SffReadCallback::materialColor(const float* rgba)
{
    if (SceneData::Material* material = lastMaterial())
        material->color = glm::vec4(rgba[0], rgba[1], rgba[2], rgba[3]);
}

void SffReadCallback::matrix(const float* m)
{
    // The 16 floats go in order into glm's column-major storage, so elements 12 to 14 become the
    // translation column.
    std::memcpy(&m_pendingTransform[0][0], m, 16 * sizeof(float));
}

} // namespace tamov
