#pragma once

#include <string>

namespace tamov {

class Resource;
class ScenarioManager;

/// One file the scenario manager loads itself ("scenario.json", "hf.grd"): requested at
/// construction, polled once a frame, handled once it has arrived. Internal to the scenario
/// manager. Main (render) thread only.
class ResourceHandler {
public:
    /// Requests name from the manager's queue at once.
    ResourceHandler(ScenarioManager* manager, const char* name);
    /// Returns a resource still held to the queue.
    virtual ~ResourceHandler();

    ResourceHandler(const ResourceHandler&) = delete;
    ResourceHandler& operator=(const ResourceHandler&) = delete;

    /// True once the request has completed, handled or failed (and the resource went back to the
    /// queue); false while it is pending, and for ever after.
    virtual bool process();

    const std::string& name() const { return m_name; }

protected:
    /// The bytes of the arrived resource; called with the resource's mutex held.
    virtual void handle(const char* data, unsigned int size) = 0;
    /// handle() ran out of memory (already reported): drops what it left half-done. Called
    /// without the resource's mutex.
    virtual void abandon();

    ScenarioManager* m_manager;
    std::string m_name;
    Resource* m_resource = nullptr;
};

} // namespace tamov
