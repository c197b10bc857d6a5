/*
 * Checks that ViewOfGeoPose and GeoPoseOfView invert each other in several UTM zones and both
 * hemispheres, that headings follow true north rather than the zone's grid north, that pitch is
 * measured from the view and kept off vertical, and that invalid references, poses or eyes are
 * refused. Each place builds a reference whose scene origin lies at that place, so poses sit near
 * scene (0, 0).
 */
#include "core/scenario/GeoPose.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tamov {
namespace {

// A reference whose origin lies at (lat, lon), as a scenario made there would have.
GeoReference referenceAt(const char* cs, double lat, double lon)
{
    // With a zero origin, scene coordinates are the place's absolute UTM easting and northing;
    // these become the origin of the returned reference, so the place maps to scene (0, 0).
    GeoReference zone = GeoReference::FromCS(cs, glm::dvec3(0.0));
    glm::dvec3 origin(0.0);
    zone.latLon2scene(lat, lon, origin.x, origin.y);
    return GeoReference::FromCS(cs, origin);
}

struct Place {
    const char* cs;
    double lat;
    double lon;
    const char* comment;
};

// Places chosen where grid north and true north differ by different amounts, including a zone edge
// far north where they differ most.
const Place kPlaces[] = {
    {"UTM84-32N", 48.14, 9.0, "on the central meridian"},
    {"UTM84-32N", 60.5, 11.9, "at a zone's eastern edge, far north: grid north leans most"},
    {"UTM84-33N", 0.2, 12.1, "near the equator, at the western edge"},
    {"UTM84-56S", -33.87, 151.21, "southern hemisphere"},
};

double headingDifference(double a, double b)
{
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

TEST(GeoPose, PosesRoundTripThroughTheScene)
{
    // Fields are lat, lon, height, heading, pitch; lat and lon are replaced per place. Heading
    // 359.99 tests the wrap at 360, pitch -89 the limit, and height -20 a negative height.
    const GeoPose poses[] = {
        {0.0, 0.0, 350.0, 0.0, -30.0},   {0.0, 0.0, 12.5, 90.0, 0.0},    {0.0, 0.0, 1200.0, 225.5, -75.0},
        {0.0, 0.0, -20.0, 359.99, 10.0}, {0.0, 0.0, 80.0, 180.0, -89.0},
    };
    for (const Place& place : kPlaces) {
        SCOPED_TRACE(place.comment);
        const GeoReference reference = referenceAt(place.cs, place.lat, place.lon);
        for (GeoPose pose : poses) {
            // A small offset, so the eye is not exactly at the scene origin.
            pose.lat = place.lat + 0.01;
            pose.lon = place.lon - 0.01;
            glm::dvec3 eye, direction;
            ASSERT_TRUE(ViewOfGeoPose(reference, pose, eye, direction));
            EXPECT_NEAR(glm::length(direction), 1.0, 1e-12);
            GeoPose back;
            // Any distance along direction gives the same pose, since GeoPoseOfView rescales the
            // horizontal part to HeadingBase.
            ASSERT_TRUE(GeoPoseOfView(reference, eye, eye + 500.0 * direction, back));
            EXPECT_NEAR(back.lat, pose.lat, 1e-9);
            EXPECT_NEAR(back.lon, pose.lon, 1e-9);
            EXPECT_NEAR(back.height, pose.height, 1e-9);
            // Compared around the circle, so a result just above 0 for 359.99 still passes.
            EXPECT_LT(headingDifference(back.heading, pose.heading), 1e-4) << pose.heading;
            EXPECT_NEAR(back.pitch, pose.pitch, 1e-6);
            EXPECT_GE(back.heading, 0.0);
            EXPECT_LT(back.heading, 360.0);
        }
    }
}

// Measured on the globe: a view along a meridian is heading 0 wherever the zone's grid north
// points, one along a parallel 90.
TEST(GeoPose, HeadingsAreTrueHeadings)
{
    for (const Place& place : kPlaces) {
        SCOPED_TRACE(place.comment);
        const GeoReference reference = referenceAt(place.cs, place.lat, place.lon);
        glm::dvec3 eye(0.0), north(0.0), east(0.0), south(0.0);
        reference.latLon2scene(place.lat, place.lon, eye.x, eye.y);
        // Targets 0.002 degrees away along a meridian or parallel; the 0.005-degree tolerance
        // allows for the short distance and flat-plane approximation.
        reference.latLon2scene(place.lat + 0.002, place.lon, north.x, north.y);
        reference.latLon2scene(place.lat, place.lon + 0.002, east.x, east.y);
        reference.latLon2scene(place.lat - 0.002, place.lon, south.x, south.y);
        GeoPose pose;
        ASSERT_TRUE(GeoPoseOfView(reference, eye, north, pose));
        EXPECT_LT(headingDifference(pose.heading, 0.0), 0.005);
        ASSERT_TRUE(GeoPoseOfView(reference, eye, east, pose));
        EXPECT_LT(headingDifference(pose.heading, 90.0), 0.005);
        ASSERT_TRUE(GeoPoseOfView(reference, eye, south, pose));
        EXPECT_LT(headingDifference(pose.heading, 180.0), 0.005);
    }
}

TEST(GeoPose, PitchFollowsTheViewAndIsKeptOffVertical)
{
    const GeoReference reference = referenceAt("UTM84-32N", 48.14, 9.0);
    GeoPose pose;
    // Eye at height 100 aims at a point 50 ahead and 50 lower: atan2(-50, 50) is -45 degrees.
    ASSERT_TRUE(GeoPoseOfView(reference, glm::dvec3(0.0, 0.0, 100.0), glm::dvec3(50.0, 0.0, 50.0), pose));
    EXPECT_NEAR(pose.pitch, -45.0, 1e-9);
    // Straight down: horizontal is 0 and view.z is -100, so atan2 gives exactly -90 and the
    // heading is never computed.
    ASSERT_TRUE(GeoPoseOfView(reference, glm::dvec3(0.0, 0.0, 100.0), glm::dvec3(0.0, 0.0, 0.0), pose));
    EXPECT_EQ(pose.pitch, -90.0);
    EXPECT_EQ(pose.heading, 0.0) << "a vertical view has no heading";

    glm::dvec3 eye, direction;
    // A requested pitch of -90 is clamped to -MaxGeoPitch, which the arcsine of direction.z
    // recovers.
    ASSERT_TRUE(ViewOfGeoPose(reference, GeoPose{48.14, 9.0, 100.0, 0.0, -90.0}, eye, direction));
    EXPECT_NEAR(std::asin(direction.z) * 180.0 / 3.14159265358979323846, -MaxGeoPitch, 1e-9);
}

TEST(GeoPose, RefusesWhatGivesNoView)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const GeoReference reference = referenceAt("UTM84-32N", 48.14, 9.0);
    glm::dvec3 eye, direction;
    GeoPose pose;
    // A default GeoReference has no zone, so both directions refuse.
    EXPECT_FALSE(ViewOfGeoPose(GeoReference(), GeoPose{48.14, 9.0, 0.0, 0.0, 0.0}, eye, direction));
    EXPECT_FALSE(GeoPoseOfView(GeoReference(), glm::dvec3(0.0), glm::dvec3(1.0), pose));
    // A NaN latitude, a NaN height, an infinite heading, a latitude past 90 and a longitude past
    // 180.
    const GeoPose bad[] = {{nan, 9.0, 0.0, 0.0, 0.0},
                           {48.14, 9.0, nan, 0.0, 0.0},
                           {48.14, 9.0, 0.0, std::numeric_limits<double>::infinity(), 0.0},
                           {91.0, 9.0, 0.0, 0.0, 0.0},
                           {48.14, 181.0, 0.0, 0.0, 0.0}};
    for (const GeoPose& p : bad)
        EXPECT_FALSE(ViewOfGeoPose(reference, p, eye, direction)) << p.lat << " " << p.lon << " " << p.height;
    // An eye 1e300 metres east lies off the globe and is expected to be refused.
    EXPECT_FALSE(GeoPoseOfView(reference, glm::dvec3(1e300, 0.0, 0.0), glm::dvec3(0.0), pose));
}

} // namespace
} // namespace tamov
