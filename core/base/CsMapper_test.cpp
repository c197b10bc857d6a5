#include "core/base/CsMapper.h"

#include <gtest/gtest.h>

namespace tamov {
namespace {

TEST(CsMapperTest, PointOnCentralMeridianAtEquatorIsFalseOrigin)
{
    // Zone 31's central meridian is 6 * 31 - 183 = 3 degrees east; there the projection adds only
    // the false easting.
    double easting = -1.0;
    double northing = -1.0;
    CsMapper::ToUTM(0.0, 3.0, 31, easting, northing);
    EXPECT_DOUBLE_EQ(easting, 500000.0);
    EXPECT_DOUBLE_EQ(northing, 0.0);
}

TEST(CsMapperTest, SouthernPointGetsFalseNorthingAndComesBack)
{
    // Sydney, zone 56 (central meridian 153 E): the worked example of the viewer's geo-referencing,
    // given to the millimetre.
    double easting = 0.0;
    double northing = 0.0;
    CsMapper::ToUTM(-33.86, 151.21, 56, easting, northing);
    EXPECT_NEAR(easting, 334416.394, 0.0005);
    EXPECT_NEAR(northing, 6251925.360, 0.0005);

    double lat = 0.0;
    double lon = 0.0;
    CsMapper::ToWGS84(easting, northing, 56, true, lat, lon);
    EXPECT_NEAR(lat, -33.86, 1e-9);
    EXPECT_NEAR(lon, 151.21, 1e-9);

    // The hemisphere is not guessed from the numbers: without the flag the same northing is read
    // as a point far north of the equator.
    CsMapper::ToWGS84(easting, northing, 56, false, lat, lon);
    EXPECT_GT(lat, 0.0);
}

TEST(CsMapperTest, RoundTripAcrossZonesAndHemispheres)
{
    // The series stop at the eighth power of the distance from the central meridian, so the round
    // trip is not exact: at a zone's edge (3 degrees out) it is off by about 1e-10 degrees. The
    // tolerance of 1e-9 degrees (0.1 mm on the ground) leaves a margin of ten over that, while a
    // wrong coefficient or sign shows as centimetres to kilometres.
    const double tolerance = 1e-9;
    const unsigned int zones[] = {1, 17, 31, 32, 56, 60};
    for (unsigned int zone : zones) {
        const double centralMeridian = 6.0 * zone - 183.0;
        for (double lat = -80.0; lat <= 84.0; lat += 2.0) {
            for (double offset = -3.0; offset <= 3.0; offset += 0.5) {
                const double lon = centralMeridian + offset;
                double easting = 0.0;
                double northing = 0.0;
                CsMapper::ToUTM(lat, lon, zone, easting, northing);
                ASSERT_GE(northing, 0.0);
                ASSERT_LT(northing, 10000000.0);

                double backLat = 0.0;
                double backLon = 0.0;
                CsMapper::ToWGS84(easting, northing, zone, lat < 0.0, backLat, backLon);
                ASSERT_NEAR(backLat, lat, tolerance) << "zone " << zone << " lon " << lon;
                ASSERT_NEAR(backLon, lon, tolerance) << "zone " << zone << " lat " << lat;
            }
        }
    }
}

} // namespace
} // namespace tamov
