#pragma once

#include <vector>

#include "core/camera/IAnimator.h"

namespace tamov {

class NavAnimator;

/// Runs several navigation animators as one, done when all of them are. The children are not
/// owned. Give the camera with setCamera after adding them. Main (render) thread only.
class CombinedNavAnimator : public IAnimator {
public:
    CombinedNavAnimator();
    ~CombinedNavAnimator() override;

    /// Resets every child (keeping its velocity) and then itself; the cameras become unset.
    void reset() override;
    void pause() override;
    void resume() override;
    void update() override;
    /// Gives the camera to every child.
    void setCamera(Camera* camera) override;
    /// Appends a child; null is ignored.
    virtual void addAnimator(NavAnimator* animator);

protected:
    void updateCamera(float t) override;

    std::vector<NavAnimator*> m_animators;
};

} // namespace tamov
