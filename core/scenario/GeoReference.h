#pragma once

#include <glm/vec3.hpp>

namespace tamov {

/// Where a scenario lies on the earth: the UTM zone and hemisphere of its "cs" code and the UTM
/// position of its scene origin. Without a zone there is no coordinate system, and the conversions
/// leave their outputs alone. A plain value; any thread.
class GeoReference {
public:
    /// No coordinate system.
    GeoReference() = default;
    /// From a code such as "UTM84-32N": the zone is the run of digits from the seventh character on
    /// (saturating instead of overflowing; none, or a code of six characters or fewer, is no zone),
    /// and a final 'N' is the northern hemisphere. Null, empty, or a zone outside 1 to 60: no
    /// coordinate system.
    static GeoReference FromCS(const char* cs, const glm::dvec3& origin);

    bool valid() const { return m_zone != 0; }
    int zone() const { return m_zone; }
    bool northern() const { return m_northern; }

    /// Scene x and y of (lat, lon); x and y unchanged without a coordinate system.
    void latLon2scene(double lat, double lon, double& x, double& y) const;
    /// Latitude and longitude of scene (x, y), unchanged without a coordinate system; true when the
    /// result is a valid latitude and longitude.
    bool scene2latLon(double& lat, double& lon, double x, double y) const;

private:
    int m_zone = 0;
    bool m_northern = true;
    glm::dvec3 m_origin{0.0};
};

} // namespace tamov
