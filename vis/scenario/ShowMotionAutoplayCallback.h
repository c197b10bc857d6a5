#pragma once

#include "vis/scenario/ScenarioCallback.h"

namespace tamov {

class ScenarioManager;
class ShowMotionAnimator;

/// Starts the scenario's auto-play sequence as soon as the description has loaded, then asks to be
/// deleted. Main (render) thread only.
class ShowMotionAutoplayCallback : public ScenarioCallback {
public:
    /// Neither is owned; both must outlive the callback.
    ShowMotionAutoplayCallback(ScenarioManager* manager, ShowMotionAnimator* animator);

    bool startLoading() override;
    /// Installs the auto-play sequence, playing from its start; always false (a scenario without
    /// one leaves the navigation alone).
    bool finishedLoading() override;
    /// Once armed: resumes the animator and answers false.
    bool finishedResourceLoading() override;

private:
    ScenarioManager* m_manager;
    ShowMotionAnimator* m_animator;
    bool m_armed = false;
};

} // namespace tamov
