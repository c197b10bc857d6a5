#pragma once
// A request queue over bytes held in memory, for tests of code that loads through a queue.

#include "core/resource/ArrivalSignal.h"
#include "core/resource/Resource.h"
#include "core/resource/ResourceRequestQueue.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tamov::testing {

/// A raw resource whose bytes and state the test decides. The test may complete a Loading resource
/// from its own thread, which notifies the queue's arrival signal as a download does.
class MemoryResource : public Resource {
public:
    MemoryResource(std::vector<unsigned char> bytes, ResourceState state,
                   std::shared_ptr<ArrivalSignal> arrivals = nullptr)
        : m_bytes(std::move(bytes)), m_arrivals(std::move(arrivals))
    {
        setState(state);
    }

    void* getData(unsigned int& size) const override
    {
        size = static_cast<unsigned int>(m_bytes.size());
        return m_bytes.empty() ? nullptr : const_cast<unsigned char*>(m_bytes.data());
    }
    unsigned int memSize() const override { return static_cast<unsigned int>(m_bytes.size()); }

    /// Finishes a Loading resource as a download would: under the resource's mutex.
    void complete(ResourceState state)
    {
        // Taken first: once the state is out, the worker may give the resource back and delete it
        // before this returns, as a download's callback keeps its own reference too.
        const std::shared_ptr<ArrivalSignal> arrivals = m_arrivals;
        {
            std::lock_guard<Mutex> lock(*getMutex());
            setState(state);
        }
        if (arrivals)
            arrivals->notify();
    }

private:
    std::vector<unsigned char> m_bytes;
    std::shared_ptr<ArrivalSignal> m_arrivals;
};

/// Hands out MemoryResources by name: files added with addFile are Available, addEmpty ones Invalid,
/// addPending ones Loading until the test completes them, all other names Missing. request runs on the
/// test's main thread, freeRes on any thread.
class MemoryQueue : public ResourceRequestQueue {
public:
    ~MemoryQueue() override = default;

    void addFile(const std::string& name, std::vector<unsigned char> bytes)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_files[name] = Entry{std::move(bytes), Resource::Available};
    }
    void addEmpty(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_files[name] = Entry{{}, Resource::Invalid};
    }
    void addPending(const std::string& name, std::vector<unsigned char> bytes)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_files[name] = Entry{std::move(bytes), Resource::Loading};
    }

    Resource* request(const char* name) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_requestCount;
        m_requested.push_back(name);
        auto it = m_files.find(name);
        auto* res = it == m_files.end() ? new MemoryResource({}, Resource::Missing)
                                        : new MemoryResource(it->second.bytes, it->second.state, arrivals());
        m_live[name] = res;
        return track(res);
    }

    void freeRes(Resource*& res) override
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            for (auto it = m_live.begin(); it != m_live.end(); ++it) {
                if (it->second == res) {
                    m_live.erase(it);
                    break;
                }
            }
        }
        ResourceRequestQueue::freeRes(res);
    }

    /// The live resource last handed out for name, or null once it was given back.
    MemoryResource* live(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_live.find(name);
        return it == m_live.end() ? nullptr : it->second;
    }
    /// Names in the order they were requested.
    std::vector<std::string> requested()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_requested;
    }
    int requestCount() const { return m_requestCount.load(); }

private:
    struct Entry {
        std::vector<unsigned char> bytes;
        Resource::ResourceState state = Resource::Missing;
    };

    std::mutex m_lock;
    std::map<std::string, Entry> m_files;
    std::map<std::string, MemoryResource*> m_live;
    std::vector<std::string> m_requested;
    std::atomic<int> m_requestCount{0};
};

} // namespace tamov::testing
