#pragma once

#include <vector>

namespace tamov {

class ScenarioCallback;

/// The host's scenario callbacks of one manager. An event runs over every callback registered,
/// including those registered while it runs, and deletes each that answers false; a callback may
/// unregister others (or load again) while an event runs. Main (render) thread only.
class ScenarioCallbacks {
public:
    ScenarioCallbacks() = default;
    ScenarioCallbacks(const ScenarioCallbacks&) = delete;
    ScenarioCallbacks& operator=(const ScenarioCallbacks&) = delete;

    void add(ScenarioCallback* callback);
    /// Unregisters the first entry equal to callback without deleting it; false when none was.
    bool remove(ScenarioCallback* callback);
    void startLoading();
    void finishedLoading();
    /// Erases the entries emptied while events ran, unless one is still running.
    void cleanUp();

private:
    void run(bool (ScenarioCallback::*event)());
    /// Deletes callback and clears every entry holding it.
    void drop(ScenarioCallback* callback);

    std::vector<ScenarioCallback*> m_callbacks;
    // Depth of events running (a callback may load again): while above 0 entries are cleared
    // rather than erased, so that no running loop skips one.
    int m_running = 0;
};

} // namespace tamov
