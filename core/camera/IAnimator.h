#pragma once

namespace tamov {

class Camera;

/// A camera motion advanced once a frame by its owner, timed by Time::GetTime from its start.
/// Main (render) thread only.
class IAnimator {
public:
    IAnimator();
    virtual ~IAnimator();

    IAnimator(const IAnimator&) = delete;
    IAnimator& operator=(const IAnimator&) = delete;

    /// Starts again from now: not done, running, no camera.
    virtual void reset();
    /// Stops the clock; no effect while already paused.
    virtual void pause();
    /// Restarts the clock as if the pause had not been; no effect while running.
    virtual void resume();
    virtual bool paused() const;
    virtual bool done() const;
    /// Moves the camera to where the motion is now.
    virtual void update();
    /// Not owned.
    virtual void setCamera(Camera* camera);
    /// Hooks for when the animator becomes, and stops being, the current one.
    virtual void attach();
    virtual void detach();

protected:
    /// t: seconds since the start, pauses excluded.
    virtual void updateCamera(float t) = 0;

    Camera* m_camera = nullptr;
    long long m_startTime = 0;
    /// When pause() was called, or -1 while running.
    long long m_pauseTime = -1;
    bool m_doneFlag = false;
};

} // namespace tamov
