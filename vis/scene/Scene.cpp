/*
 * Loads one scene file through the resource processor and turns it into render items. The
 * constructor queues an SffResource. Each append goes through prepareAppendTo, which runs
 * unpackResource while holding the cache's unpack token: one call uploads the meshes, and a later
 * call with nothing left to upload releases the resource. After that, appendTo walks the node tree
 * and follows instances through the cache. The cache's depth, work counter and truncation flag are
 * shared by every scene one outermost append reaches.
 */
#include "vis/scene/Scene.h"

#include "core/base/Logger.h"
#include "core/resource/UploadBudget.h"
#include "vis/render/RenderItem.h"
#include "vis/render/RenderList.h"
#include "vis/resource/ResourceProcessor.h"
#include "vis/resource/SffResource.h"
#include "vis/scene/SceneCache.h"
#include "vis/texture/TextureCache.h"

#include <algorithm>
#include <cstring>

namespace tamov {

namespace {

bool isSceneFile(const char* name)
{
    const std::size_t length = std::strlen(name);
    // The length test keeps names shorter than the suffix from being read before their start; the
    // match is case-sensitive.
    return length >= 4 && std::strcmp(name + length - 4, ".sff") == 0;
}

template <typename Vector>
bool inRange(std::int32_t index, const Vector& v)
{
    // A negative index fails the first test before the cast, so it never wraps to a huge size.
    return index >= 0 && static_cast<std::size_t>(index) < v.size();
}

} // namespace

Scene::Scene(const char* name, SceneCache* cache, Logger& log) : CachedItem(name), m_cache(cache), m_log(log)
{
    if (!isSceneFile(id())) {
        m_log.error("Unknown scene resource type.");
        return;
    }
    // Without a processor m_resource stays null: the scene counts as unpacked, has no data and
    // appends nothing.
    ResourceProcessor* processor = cache ? cache->getResourceProcessor() : nullptr;
    // Without a processor nobody would ever delete the resource.
    if (processor) {
        m_resource = new SffResource(id());
        processor->add(m_resource);
    }
}

Scene::~Scene()
{
    releaseResource();
}

void Scene::releaseResource()
{
    if (m_resource)
        m_resource->freeRes();
    // A null resource marks the scene unpacked, so prepareAppendTo no longer unpacks, waits or
    // flags the list.
    m_resource = nullptr;
}

unsigned int Scene::size() const
{
    // m_size stays 0 until the data arrives, so a loading scene counts only what its resource
    // holds.
    return m_size + (m_resource ? m_resource->resSize() : 0);
}

void Scene::unpackResource()
{
    switch (m_resource->state()) {
    case RenderResource::Ready: {
        // Taken at once (the worker is done with it) but used only after a later call finds nothing
        // left to upload, so that uploads and first draws fall into different frames.
        if (!m_data)
            m_data = m_resource->transferSceneData();
        if (m_data) {
            if (m_size == 0) {
                std::size_t bytes = 0;
                for (const Mesh& mesh : m_data->meshes)
                    bytes += mesh.memSize();
                // Counted once; a sum beyond the unsigned range is clamped to its maximum.
                m_size = bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned int>(bytes);
            }
            bool uploaded = false;
            for (Mesh& mesh : m_data->meshes) {
                if (!mesh.gpuResident()) {
                    mesh.upload();
                    uploaded = true;
                }
            }
            // Any upload in this call keeps the resource, so the scene stays incomplete until a
            // later call finds every mesh resident.
            if (uploaded)
                return;
        }
        // Also reached when no data was transferred; the scene is then unpacked without data and
        // appends nothing.
        releaseResource();
        break;
    }
    case RenderResource::LoadFailed:
    case RenderResource::ProcessFailed:
    case RenderResource::NotFound:
        m_log.error("Scene unpacking failed: ");
        m_log.error(id());
        m_log.error("\n");
        // Its meshes are never drawn, so they are not kept either (a file refused for its size may
        // have read up to its limit); instances already read still are drawn.
        m_data = m_resource->transferSceneData();
        if (m_data) {
            m_data->meshes.clear();
            m_data->materials.clear();
            m_data->root = SceneData::Node();
            // Only the instances remain, so only they are counted: e.g. 3 instances count 3 *
            // sizeof(Instance).
            m_size = static_cast<unsigned int>(
                std::min<std::size_t>(m_data->instances.size() * sizeof(SceneData::Instance), 0xFFFFFFFFu));
        }
        releaseResource();
        break;
    // Any other state is still loading: the resource is kept and the scene keeps waiting.
    default: break;
    }
}

bool Scene::prepareAppendTo(RenderList* list)
{
    if (!m_resource)
        return true;
    // Only a scene that gets the cache's token this step unpacks; the Upload object spans the
    // unpack on the cache's upload budget.
    if (m_cache && m_cache->unpack()) {
        const UploadBudget::Upload upload(m_cache->uploadBudget());
        unpackResource();
    }
    if (!m_resource)
        return true;
    // Still waiting: the priority rises on each frame the scene is wanted, and the list is flagged
    // so the caller knows it lacks this scene.
    m_resource->incPriority();
    if (list)
        list->flagIncomplete();
    return false;
}

void Scene::appendTo(RenderList* list, const glm::mat4& model)
{
    // Only the outermost call resets the shared counter and flag; appends reached through
    // instances run at depth above 0.
    const bool outermost = m_cache && m_cache->m_appendDepth == 0;
    if (outermost) {
        m_cache->m_appendWorkLeft = MaxAppendWork;
        m_cache->m_appendTruncated = false;
    }
    appendTo(list, model, FeatureInfo());
    // The report names the scene appended outermost, not the one where the limit was hit, and
    // comes once per scene.
    if (outermost && m_cache->m_appendTruncated && !m_truncationReported) {
        m_truncationReported = true;
        m_log.error("Scene instancing too large, not all drawn: ");
        m_log.error(id());
        m_log.error("\n");
    }
}

void Scene::appendTo(RenderList* list, const glm::mat4& model, const FeatureInfo& feature)
{
    // A scene that instances itself, directly or through others, would recurse without end.
    if (m_appending)
        return;
    if (!prepareAppendTo(list) || !m_data)
        return;

    // Sets the flag and depth for the walk and undoes them on every return below, including the
    // returns on truncation.
    struct Appending {
        Scene& scene;
        explicit Appending(Scene& s) : scene(s)
        {
            scene.m_appending = true;
            if (scene.m_cache)
                ++scene.m_cache->m_appendDepth;
        }
        ~Appending()
        {
            scene.m_appending = false;
            if (scene.m_cache)
                --scene.m_cache->m_appendDepth;
        }
    } appending(*this);

    appendTo(m_data->root, list, model, feature);

    if (!m_cache)
        return;
    for (const SceneData::Instance& instance : m_data->instances) {
        // Depth counts the scenes being appended now, the outermost included, so at most
        // MaxInstanceDepth levels below it are followed; each instance followed costs one unit of
        // work, like each item.
        if (m_cache->m_appendDepth > MaxInstanceDepth || m_cache->m_appendWorkLeft == 0) {
            m_cache->m_appendTruncated = true;
            return;
        }
        --m_cache->m_appendWorkLeft;
        // request is never null and stamps the instanced scene for this frame; a scene still
        // loading flags the list itself.
        m_cache->request(instance.name.c_str())->appendTo(list, model * instance.transform, instance.feature);
    }
}

void Scene::appendTo(const SceneData::Node& node, RenderList* list, const glm::mat4& parent, const FeatureInfo& feature)
{
    if (!m_data)
        return;
    // Parent first: with a scale by 2 as parent and a translation by 10 as node, the node's origin
    // lands at 20.
    const glm::mat4 model = parent * node.transform;
    TextureCache* textures = m_cache ? m_cache->getTextureCache() : nullptr;
    for (const auto& primitive : node.primitives) {
        // Indices come from a file: one outside the data is skipped, never followed.
        if (!inRange(primitive.first, m_data->meshes) || !inRange(primitive.second, m_data->materials))
            continue;
        Mesh& mesh = m_data->meshes[static_cast<std::size_t>(primitive.first)];
        // A mesh not yet on the GPU is skipped, not drawn.
        if (!mesh.gpuResident())
            continue;
        if (m_cache) {
            if (m_cache->m_appendWorkLeft == 0) {
                m_cache->m_appendTruncated = true;
                return;
            }
            --m_cache->m_appendWorkLeft;
        }
        const SceneData::Material& material = m_data->materials[static_cast<std::size_t>(primitive.second)];
        RenderItem item;
        // The scene holds the mesh: an item outlives neither.
        item.mesh = GuardedPtr<Mesh>(&mesh, weak_from_this());
        if (!material.name.empty() && textures)
            item.texture = textures->request(material.name.c_str());
        item.color = material.color;
        item.model = model;
        item.feature = feature;
        // With a null list the walk still runs and spends the work counter.
        if (list)
            list->add(item);
    }
    for (const SceneData::Node& child : node.children)
        appendTo(child, list, model, feature);
}

} // namespace tamov
