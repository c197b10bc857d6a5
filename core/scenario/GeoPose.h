#pragma once

#include "core/scenario/GeoReference.h"

#include <glm/vec3.hpp>

namespace tamov {

/// A viewpoint as a page names it: where the eye is on the globe and where it looks. Degrees;
/// heading clockwise from true north in [0, 360), pitch negative looking down; height in metres
/// as the scenario's heights (scene z).
struct GeoPose {
    double lat = 0.0;
    double lon = 0.0;
    double height = 0.0;
    double heading = 0.0;
    double pitch = 0.0;
};

/// The steepest pitch a pose may have: straight down or up has no heading, and the camera's up
/// vector would lie along the view.
constexpr double MaxGeoPitch = 89.0;

/// The pose of a camera at eye looking towards lookAt (scene coordinates). Headings are true
/// headings: measured on the globe, not along the scene's grid, whose north leans away from true
/// north towards the edges of a UTM zone. A vertical view has heading 0. False without a
/// coordinate system, or for an eye off the globe.
bool GeoPoseOfView(const GeoReference& reference, const glm::dvec3& eye, const glm::dvec3& lookAt, GeoPose& pose);

/// The eye (scene coordinates) and unit view direction of pose, its pitch kept within
/// ±MaxGeoPitch; the inverse of GeoPoseOfView. False without a coordinate system or for a pose
/// that is not finite or off the globe.
bool ViewOfGeoPose(const GeoReference& reference, const GeoPose& pose, glm::dvec3& eye, glm::dvec3& direction);

} // namespace tamov
