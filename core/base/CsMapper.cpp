/*
 * Converts between geographic degrees and UTM metres with transverse Mercator series on the
 * ellipsoid of A and B. ToUTM projects relative to the zone's central meridian, then scales by K0
 * and adds the false easting and, for a negative northing, the southern false northing. ToWGS84
 * removes those offsets in reverse order before the inverse series. All constants are computed at
 * compile time, and no state is kept between calls.
 */
#include "core/base/CsMapper.h"

#include <cmath>

namespace tamov {

namespace {

constexpr double Pi = 3.141592653589793;
constexpr double A = 6378137.0;    // equatorial radius, m
constexpr double B = 6356752.3142; // polar radius, m
constexpr double K0 = 0.9996;
constexpr double FalseEasting = 500000.0;
constexpr double SouthernFalseNorthing = 10000000.0;

// Every series coefficient below is a polynomial in N, carried up to its fifth power.
constexpr double N = (A - B) / (A + B);
constexpr double N2 = N * N;
constexpr double N3 = N2 * N;
constexpr double N4 = N3 * N;
constexpr double N5 = N4 * N;
constexpr double Ep2 = (A * A - B * B) / (B * B);

// Meridian arc.
constexpr double Alpha = (A + B) / 2.0 * (1.0 + N2 / 4.0 + N4 / 64.0);
constexpr double Beta = -3.0 * N / 2.0 + 9.0 * N3 / 16.0 - 3.0 * N5 / 32.0;
constexpr double Gamma = 15.0 * N2 / 16.0 - 15.0 * N4 / 32.0;
constexpr double Delta = -35.0 * N3 / 48.0 + 105.0 * N5 / 256.0;
constexpr double Epsilon = 315.0 * N4 / 512.0;

// Footpoint latitude.
constexpr double BetaF = 3.0 * N / 2.0 - 27.0 * N3 / 32.0 + 269.0 * N5 / 512.0;
constexpr double GammaF = 21.0 * N2 / 16.0 - 55.0 * N4 / 32.0;
constexpr double DeltaF = 151.0 * N3 / 96.0 - 417.0 * N5 / 128.0;
constexpr double EpsilonF = 1097.0 * N4 / 512.0;

double degToRad(double deg)
{
    return deg / 180.0 * Pi;
}
double radToDeg(double rad)
{
    return rad / Pi * 180.0;
}

// The zone in radians: zone 31 gives 6*31-183 = 3 degrees and zone 1 gives -177. The zone is never
// checked against the longitude, so a point outside the zone is still projected against this
// meridian.
double centralMeridian(unsigned int zone)
{
    return (6.0 * static_cast<double>(zone) - 183.0) / 180.0 * Pi;
}

// Metres along the meridian from the equator, before scaling. It is zero at phi = 0, so a point on
// the central meridian at the equator lands exactly on the false origin.
double meridianArc(double phi)
{
    return Alpha * (phi + Beta * std::sin(2.0 * phi) + Gamma * std::sin(4.0 * phi) + Delta * std::sin(6.0 * phi) +
                    Epsilon * std::sin(8.0 * phi));
}

// Inverts meridianArc, starting from y / Alpha and adding the sine corrections.
double footpointLatitude(double y)
{
    const double yp = y / Alpha;
    return yp + BetaF * std::sin(2.0 * yp) + GammaF * std::sin(4.0 * yp) + DeltaF * std::sin(6.0 * yp) +
           EpsilonF * std::sin(8.0 * yp);
}

// x takes the odd powers of k*l up to the seventh, and y takes the meridian arc plus even powers
// up to the eighth. Results are unscaled and carry no false offsets.
void project(double phi, double lambda, double lambda0, double& x, double& y)
{
    const double k = std::cos(phi);
    const double nu2 = Ep2 * k * k;
    const double nN = A * A / (B * std::sqrt(1.0 + nu2));
    const double t = std::tan(phi);
    const double t2 = t * t;
    const double l = lambda - lambda0;

    const double l3 = 1.0 - t2 + nu2;
    const double l4 = 5.0 - t2 + 9.0 * nu2 + 4.0 * nu2 * nu2;
    const double l5 = 5.0 - 18.0 * t2 + t2 * t2 + 14.0 * nu2 - 58.0 * t2 * nu2;
    const double l6 = 61.0 - 58.0 * t2 + t2 * t2 + 270.0 * nu2 - 330.0 * t2 * nu2;
    const double l7 = 61.0 - 479.0 * t2 + 179.0 * t2 * t2 - t2 * t2 * t2;
    const double l8 = 1385.0 - 3111.0 * t2 + 543.0 * t2 * t2 - t2 * t2 * t2;

    const double kl = k * l;
    const double kl2 = kl * kl;
    x = nN * kl + nN / 6.0 * l3 * kl * kl2 + nN / 120.0 * l5 * kl * kl2 * kl2 + nN / 5040.0 * l7 * kl * kl2 * kl2 * kl2;
    y = meridianArc(phi) + t / 2.0 * nN * kl2 + t / 24.0 * nN * l4 * kl2 * kl2 + t / 720.0 * nN * l6 * kl2 * kl2 * kl2 +
        t / 40320.0 * nN * l8 * kl2 * kl2 * kl2 * kl2;
}

// nFpow is built up from nF step by step, so x1 to x8 use nF to the first through eighth power.
// phi gets the even powers of x and lambda the odd ones. The inputs must already be divided by K0
// and stripped of false offsets.
void unproject(double x, double y, double lambda0, double& phi, double& lambda)
{
    const double phiF = footpointLatitude(y);
    const double cf = std::cos(phiF);
    const double nuF2 = Ep2 * cf * cf;
    const double nF = A * A / (B * std::sqrt(1.0 + nuF2));
    const double tf = std::tan(phiF);
    const double tf2 = tf * tf;
    const double tf4 = tf2 * tf2;

    double nFpow = nF;
    const double x1 = 1.0 / (nFpow * cf);
    nFpow *= nF;
    const double x2 = tf / (2.0 * nFpow);
    nFpow *= nF;
    const double x3 = 1.0 / (6.0 * nFpow * cf);
    nFpow *= nF;
    const double x4 = tf / (24.0 * nFpow);
    nFpow *= nF;
    const double x5 = 1.0 / (120.0 * nFpow * cf);
    nFpow *= nF;
    const double x6 = tf / (720.0 * nFpow);
    nFpow *= nF;
    const double x7 = 1.0 / (5040.0 * nFpow * cf);
    nFpow *= nF;
    const double x8 = tf / (40320.0 * nFpow);

    const double p2 = -1.0 - nuF2;
    const double p3 = -1.0 - 2.0 * tf2 - nuF2;
    const double p4 = 5.0 + 3.0 * tf2 + 6.0 * nuF2 - 6.0 * tf2 * nuF2 - 3.0 * nuF2 * nuF2 - 9.0 * tf2 * nuF2 * nuF2;
    const double p5 = 5.0 + 28.0 * tf2 + 24.0 * tf4 + 6.0 * nuF2 + 8.0 * tf2 * nuF2;
    const double p6 = -61.0 - 90.0 * tf2 - 45.0 * tf4 - 107.0 * nuF2 + 162.0 * tf2 * nuF2;
    const double p7 = -61.0 - 662.0 * tf2 - 1320.0 * tf4 - 720.0 * tf4 * tf2;
    const double p8 = 1385.0 + 3633.0 * tf2 + 4095.0 * tf4 + 1575.0 * tf4 * tf2;

    const double xx2 = x * x;
    phi = phiF + x2 * p2 * xx2 + x4 * p4 * xx2 * xx2 + x6 * p6 * xx2 * xx2 * xx2 + x8 * p8 * xx2 * xx2 * xx2 * xx2;
    lambda = lambda0 + x1 * x + x3 * p3 * x * xx2 + x5 * p5 * x * xx2 * xx2 + x7 * p7 * x * xx2 * xx2 * xx2;
}

} // namespace

void CsMapper::ToUTM(double lat, double lon, unsigned int zone, double& easting, double& northing)
{
    double x = 0.0;
    double y = 0.0;
    project(degToRad(lat), degToRad(lon), centralMeridian(zone), x, y);
    easting = x * K0 + FalseEasting;
    northing = y * K0;
    // Only the sign of the northing marks the south, and that sign is gone afterwards, so the
    // caller must track the hemisphere itself.
    if (northing < 0.0)
        northing += SouthernFalseNorthing;
}

void CsMapper::ToWGS84(double easting, double northing, unsigned int zone, bool southern, double& lat, double& lon)
{
    // The offset is removed before dividing by K0, which reverses the order ToUTM used.
    if (southern)
        northing -= SouthernFalseNorthing;
    double phi = 0.0;
    double lambda = 0.0;
    unproject((easting - FalseEasting) / K0, northing / K0, centralMeridian(zone), phi, lambda);
    lat = radToDeg(phi);
    lon = radToDeg(lambda);
}

} // namespace tamov
