// Geographic to UTM coordinates (WGS 84), for the demo page's "go to" box: the scenario places its
// scene at an origin in a UTM zone ("cs": "UTM84-32N").
(function () {
  'use strict';
  const A = 6378137.0;
  const F = 1 / 298.257223563;
  const K0 = 0.9996;
  const E2 = F * (2 - F);
  const EP2 = E2 / (1 - E2);

  // Easting and northing of (lat, lon) in degrees in the given zone and hemisphere.
  function toUtm(lat, lon, zone, north) {
    const phi = (lat * Math.PI) / 180;
    const lambda0 = (((zone - 1) * 6 - 180 + 3) * Math.PI) / 180;
    const lambda = (lon * Math.PI) / 180;
    const sin = Math.sin(phi);
    const cos = Math.cos(phi);
    const tan = Math.tan(phi);
    const n = A / Math.sqrt(1 - E2 * sin * sin);
    const t = tan * tan;
    const c = EP2 * cos * cos;
    const a = cos * (lambda - lambda0);
    const m = A * ((1 - E2 / 4 - (3 * E2 * E2) / 64 - (5 * E2 ** 3) / 256) * phi
      - ((3 * E2) / 8 + (3 * E2 * E2) / 32 + (45 * E2 ** 3) / 1024) * Math.sin(2 * phi)
      + ((15 * E2 * E2) / 256 + (45 * E2 ** 3) / 1024) * Math.sin(4 * phi)
      - ((35 * E2 ** 3) / 3072) * Math.sin(6 * phi));
    const easting = K0 * n * (a + ((1 - t + c) * a ** 3) / 6 + ((5 - 18 * t + t * t + 72 * c - 58 * EP2) * a ** 5) / 120) + 500000;
    let northing = K0 * (m + n * tan * ((a * a) / 2 + ((5 - t + 9 * c + 4 * c * c) * a ** 4) / 24
      + ((61 - 58 * t + t * t + 600 * c - 330 * EP2) * a ** 6) / 720));
    if (!north) northing += 10000000;
    return { easting, northing };
  }

  // The zone and hemisphere of a coordinate system name such as "UTM84-32N"; null for others.
  function parseUtmName(name) {
    const match = /^UTM84-(\d{1,2})([NS])$/.exec(String(name || ''));
    if (!match) return null;
    const zone = Number(match[1]);
    return zone >= 1 && zone <= 60 ? { zone, north: match[2] === 'N' } : null;
  }

  window.TamoUtm = { toUtm, parseUtmName };
})();
