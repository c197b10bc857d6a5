#include "core/scenario/GeoReference.h"

#include "core/base/CsMapper.h"

#include <cstring>

namespace tamov {

namespace {

// The run of digits from the seventh character on ("UTM84-32N": 32). Digits beyond any real zone
// saturate instead of overflowing.
int zoneOf(const char* cs)
{
    if (std::strlen(cs) <= 6)
        return 0;
    long long zone = 0;
    for (const char* p = cs + 6; *p >= '0' && *p <= '9'; ++p) {
        zone = zone * 10 + (*p - '0');
        if (zone > 0x7FFFFFFF)
            zone = 0x7FFFFFFF;
    }
    return static_cast<int>(zone);
}

} // namespace

GeoReference GeoReference::FromCS(const char* cs, const glm::dvec3& origin)
{
    GeoReference reference;
    if (!cs || !*cs)
        return reference;
    const int zone = zoneOf(cs);
    // Any other number names no UTM zone: converting through it would place the scene nowhere.
    if (zone < 1 || zone > 60)
        return reference;
    reference.m_zone = zone;
    reference.m_northern = cs[std::strlen(cs) - 1] == 'N';
    reference.m_origin = origin;
    return reference;
}

void GeoReference::latLon2scene(double lat, double lon, double& x, double& y) const
{
    if (m_zone == 0)
        return;
    double easting = 0.0;
    double northing = 0.0;
    CsMapper::ToUTM(lat, lon, static_cast<unsigned int>(m_zone), easting, northing);
    x = easting - m_origin.x;
    y = northing - m_origin.y;
}

bool GeoReference::scene2latLon(double& lat, double& lon, double x, double y) const
{
    if (m_zone != 0)
        CsMapper::ToWGS84(m_origin.x + x, m_origin.y + y, static_cast<unsigned int>(m_zone), !m_northern, lat, lon);
    return lat >= -90.0 && lat <= 90.0 && lon >= -180.0 && lon <= 180.0;
}

} // namespace tamov
