#pragma once

namespace tamov {

/// How a host learns that a scenario starts and finishes loading. Each event answers whether the
/// callback stays registered: a ScenarioManager deletes a callback that answers false from
/// startLoading or finishedLoading, and never deletes one otherwise. Main (render) thread only.
class ScenarioCallback {
public:
    ScenarioCallback() = default;
    virtual ~ScenarioCallback();

    ScenarioCallback(const ScenarioCallback&) = delete;
    ScenarioCallback& operator=(const ScenarioCallback&) = delete;

    /// The description request completed, whether it was handled successfully or not.
    virtual bool finishedLoading();
    /// loadScenario was called.
    virtual bool startLoading();
    /// Never called by the manager itself; subclasses use it for their own follow-up.
    virtual bool finishedResourceLoading();
};

} // namespace tamov
