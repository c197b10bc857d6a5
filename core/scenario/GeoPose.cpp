#include "core/scenario/GeoPose.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace tamov {

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double Degree = Pi / 180.0;
// WGS 84: the semi-major axis and the square of the eccentricity.
constexpr double EquatorRadius = 6378137.0;
constexpr double Eccentricity2 = 0.00669437999014;
// How far ahead of the eye a heading is measured: far enough that the scene's single-precision
// camera does not blur the direction, near enough that the globe is flat there.
constexpr double HeadingBase = 100.0;

/// Metres per radian of latitude (meridian) and of longitude (parallel) at latitude lat.
void radiiAt(double lat, double& northSouth, double& eastWest)
{
    const double s = std::sin(lat * Degree);
    const double w = 1.0 - Eccentricity2 * s * s;
    northSouth = EquatorRadius * (1.0 - Eccentricity2) / (w * std::sqrt(w));
    eastWest = EquatorRadius / std::sqrt(w) * std::cos(lat * Degree);
}

bool finite(double v)
{
    return std::isfinite(v);
}

} // namespace

bool GeoPoseOfView(const GeoReference& reference, const glm::dvec3& eye, const glm::dvec3& lookAt, GeoPose& pose)
{
    if (!reference.valid())
        return false;
    GeoPose result;
    if (!reference.scene2latLon(result.lat, result.lon, eye.x, eye.y))
        return false;
    result.height = eye.z;
    const glm::dvec3 view = lookAt - eye;
    const double horizontal = std::hypot(view.x, view.y);
    result.pitch = horizontal > 0.0 || view.z != 0.0 ? std::atan2(view.z, horizontal) / Degree : 0.0;
    if (horizontal > 0.0) {
        const glm::dvec3 ahead = eye + view * (HeadingBase / horizontal);
        double lat = 0.0, lon = 0.0;
        if (!reference.scene2latLon(lat, lon, ahead.x, ahead.y))
            return false;
        double northSouth = 0.0, eastWest = 0.0;
        radiiAt(result.lat, northSouth, eastWest);
        const double heading = std::atan2((lon - result.lon) * eastWest, (lat - result.lat) * northSouth) / Degree;
        result.heading = heading < 0.0 ? heading + 360.0 : heading;
        if (result.heading >= 360.0)
            result.heading = 0.0;
    }
    if (!finite(result.lat) || !finite(result.lon) || !finite(result.heading) || !finite(result.pitch))
        return false;
    pose = result;
    return true;
}

bool ViewOfGeoPose(const GeoReference& reference, const GeoPose& pose, glm::dvec3& eye, glm::dvec3& direction)
{
    if (!reference.valid() || !finite(pose.lat) || !finite(pose.lon) || !finite(pose.height) || !finite(pose.heading) ||
        !finite(pose.pitch) || std::abs(pose.lat) > 90.0 || std::abs(pose.lon) > 180.0)
        return false;
    glm::dvec3 at(0.0, 0.0, pose.height);
    reference.latLon2scene(pose.lat, pose.lon, at.x, at.y);
    // The point HeadingBase metres ahead along the true heading, on the ellipsoid's tangent plane.
    double northSouth = 0.0, eastWest = 0.0;
    radiiAt(pose.lat, northSouth, eastWest);
    const double heading = pose.heading * Degree;
    const double aheadLat = pose.lat + HeadingBase * std::cos(heading) / northSouth / Degree;
    const double aheadLon = pose.lon + (eastWest > 0.0 ? HeadingBase * std::sin(heading) / eastWest / Degree : 0.0);
    glm::dvec3 ahead(0.0);
    reference.latLon2scene(aheadLat, aheadLon, ahead.x, ahead.y);
    glm::dvec3 flat(ahead.x - at.x, ahead.y - at.y, 0.0);
    const double length = glm::length(flat);
    if (!finite(length) || length <= 0.0 || !finite(at.x) || !finite(at.y))
        return false;
    flat /= length;
    const double pitch = std::clamp(pose.pitch, -MaxGeoPitch, MaxGeoPitch) * Degree;
    eye = at;
    direction = glm::dvec3(flat.x * std::cos(pitch), flat.y * std::cos(pitch), std::sin(pitch));
    return true;
}

} // namespace tamov
