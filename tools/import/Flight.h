#pragma once

#include "Geo.h"

#include "core/camera/HeightField.h"
#include "core/scenario/ShowMotionSequence.h"

#include <string>
#include <vector>

namespace tamov::import {

/// Seconds between the samples of an imported flight.
constexpr float FlightSamplingRate = 0.25f;

/// Reads a flight file: a JSON object with an optional "label" and "keyframes", an array of at least
/// two objects in time order, each with "time" (seconds), "eye" and "lookAt" ([latitude, longitude,
/// metres above sea level]) and optionally "caption" (plain text, shown from that time), "duration"
/// (seconds, default 4) and "fade" (seconds, default 1). The camera moves linearly between key
/// frames, sampled every FlightSamplingRate seconds, never below 20 m over the ground. False with
/// a message naming the file for anything else.
bool ReadFlight(const std::string& path, const ScenarioFrame& frame, const HeightField& field, ShowMotionSequence& out,
                std::string& error);

/// Metres the viewer draws ahead of its camera (its far plane): beyond, even the terrain is sky.
constexpr float VisibleDistance = 15000.0f;

/// The orbit written when no flight is given, and the home view beside it: over the whole area when
/// it is small; in an area too large to see from within VisibleDistance, closer, over its most
/// interesting part: where most tiles hold buildings (built, row-major per tile; may be empty), else
/// where the terrain rises most. highest is the highest terrain height.
ShowMotionSequence OrbitFlight(const ScenarioFrame& frame, const HeightField& field, float highest,
                               const std::vector<bool>& built, glm::vec3& homeEye, glm::vec3& homeLookAt);

} // namespace tamov::import
