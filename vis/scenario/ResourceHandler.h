#pragma once

#include "core/base/Logger.h"

#include <string>
#include <utility>
#include <vector>

namespace tamov {

class Resource;
class ResourceRequestQueue;

/// The messages of one load in the order they arose, each to be reported as an error by whoever
/// adopts what was loaded.
using LoadMessages = std::vector<std::string>;

/// One file the scenario manager loads itself ("scenario.json", "hf.grd"): requested at
/// construction, polled once a frame, read once it has arrived into a result of the subclass's
/// that the manager adopts. The queue is not owned. Main (render) thread only.
class ResourceHandler {
public:
    /// Requests name from queue (may be null: nothing is ever loaded) at once.
    ResourceHandler(ResourceRequestQueue* queue, const char* name);
    /// Returns a resource still held to the queue.
    virtual ~ResourceHandler();

    ResourceHandler(const ResourceHandler&) = delete;
    ResourceHandler& operator=(const ResourceHandler&) = delete;

    /// True once the request has completed, handled or failed (and the resource went back to the
    /// queue); false while it is pending, and for ever after.
    virtual bool process();

    const std::string& name() const { return m_name; }
    /// What went wrong with the file so far.
    const LoadMessages& messages() const { return m_messages; }

protected:
    /// The bytes of the arrived resource; called with the resource's mutex held.
    virtual void handle(const char* data, unsigned int size) = 0;
    /// handle() ran out of memory (already among the messages): drops what it left half-done.
    /// Called without the resource's mutex.
    virtual void abandon();

    /// Collects into the messages what the readers handle() calls report, in order with its own.
    Logger& messageLog() { return m_collector; }

    ResourceRequestQueue* m_queue;
    std::string m_name;
    Resource* m_resource = nullptr;
    /// What went wrong with this file, for the result.
    LoadMessages m_messages;

private:
    class Collector : public Logger {
    public:
        explicit Collector(LoadMessages& messages) : m_messages(messages) {}
        void notify(Level, const char* text) override { m_messages.emplace_back(text); }

    private:
        LoadMessages& m_messages;
    };
    Collector m_collector{m_messages};
};

/// A handler whose reading fills a Result (a record with a LoadMessages member named messages).
template <typename Result>
class ResultHandler : public ResourceHandler {
public:
    using ResourceHandler::ResourceHandler;

    /// The result with the messages of the load, once process() has answered true; empty
    /// afterwards.
    Result takeResult()
    {
        Result result = std::move(m_result);
        result.messages = std::move(m_messages);
        m_result = Result();
        m_messages.clear();
        return result;
    }

protected:
    Result m_result;
};

} // namespace tamov
