#pragma once

#include <glm/vec3.hpp>

#include <optional>
#include <utility>

namespace tamov {

/// What the page hears of the camera and of the flights, decided frame by frame: "camera
/// change" at most once a frame while the view moves, "camera idle" once when it has come to
/// rest after a change, and "sequence change" whenever the selected flight or its state changes.
/// A plain value; main thread.
class ViewEvents {
public:
    enum class SequenceState { None, Playing, Paused, Ended };

    /// The facts of a frame just drawn.
    struct Frame {
        glm::vec3 eye{0.0f};
        glm::vec3 lookAt{0.0f};
        /// An animator moves the camera or a button is held: the view has not come to rest.
        bool moving = false;
        /// The selected flight (-1: none) and where it stands.
        int sequence = -1;
        SequenceState state = SequenceState::None;
    };
    struct Events {
        bool cameraChange = false;
        bool cameraIdle = false;
        bool sequenceChange = false;
    };

    Events afterFrame(const Frame& frame);

    /// The page's name of a state: "playing", "paused", "ended"; "" for None.
    static const char* StateName(SequenceState state);

private:
    std::optional<std::pair<glm::vec3, glm::vec3>> m_camera;
    bool m_changedSinceIdle = false;
    int m_sequence = -1;
    SequenceState m_state = SequenceState::None;
};

} // namespace tamov
