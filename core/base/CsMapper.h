#pragma once

namespace tamov {

/// WGS84 latitude/longitude to and from UTM grid coordinates by the transverse Mercator series.
/// Pure functions; any thread.
class CsMapper {
public:
    /// Degrees to metres in the given zone. A negative northing gets the southern false northing.
    static void ToUTM(double lat, double lon, unsigned int zone, double& easting, double& northing);
    /// Metres in the given zone to degrees; southern removes the southern false northing first.
    static void ToWGS84(double easting, double northing, unsigned int zone, bool southern, double& lat, double& lon);
};

} // namespace tamov
