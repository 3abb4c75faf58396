// Geometry on the sphere for the region tool: unit vectors, great-circle
// angles and distances, and the longitudes of a region across the date
// line.

// The Earth's mean radius (IUGG), km: distances are great-circle distances
// on the sphere of this radius.
export const EARTH_RADIUS_KM = 6371.0088;

export const RAD = Math.PI / 180;

// The unit vector of a longitude and latitude in degrees.
export function unit(lon, lat) {
  const c = Math.cos(lat * RAD);
  return [c * Math.cos(lon * RAD), c * Math.sin(lon * RAD), Math.sin(lat * RAD)];
}
export const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
export const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                                a[0] * b[1] - a[1] * b[0]];
export const norm = (a) => Math.hypot(a[0], a[1], a[2]);
// The angle in radians between unit vectors A and B, accurate at every
// size (atan2 of the sine and cosine).
export const angle = (a, b) => Math.atan2(norm(cross(a, b)), dot(a, b));

// The angle in radians from unit vector P to the great-circle arc from
// unit vector A to unit vector B (the shorter arc): to its foot on the arc
// where that lies between A and B, else to the nearer end point.
export function arcAngle(p, a, b) {
  const n = cross(a, b);
  const len = norm(n);
  if (len > 1e-15) {
    const m = [n[0] / len, n[1] / len, n[2] / len];
    const s = dot(p, m);
    // The foot of P on the great circle lies within the arc when it is on
    // the inner side of both end points.
    const foot = [p[0] - s * m[0], p[1] - s * m[1], p[2] - s * m[2]];
    if (dot(cross(a, foot), m) >= 0 && dot(cross(foot, b), m) >= 0 && norm(foot) > 0) {
      return Math.abs(Math.asin(Math.max(-1, Math.min(1, s))));
    }
  }
  return Math.min(angle(p, a), angle(p, b));
}

// A longitude mapping that keeps a region across the date line together:
// west longitudes counted on from 180 to 360 when that makes the range of
// the outer rings' longitudes of POLYGONS (each a list of rings of
// [lon, lat]) narrower and less than half the globe (a ring around a pole
// spans every longitude either way). Returns the mapping, lon => lon.
export function longitudeWrap(polygons) {
  let [lo, hi, loEast, hiEast] = [Infinity, -Infinity, Infinity, -Infinity];
  for (const polygon of polygons) {
    for (const [lon] of polygon[0]) {
      const east = lon < 0 ? lon + 360 : lon;
      if (lon < lo) lo = lon;
      if (lon > hi) hi = lon;
      if (east < loEast) loEast = east;
      if (east > hiEast) hiEast = east;
    }
  }
  const across = hiEast - loEast < hi - lo && hiEast - loEast < 180;
  return (lon) => (across && lon < 0 ? lon + 360 : lon);
}

// The edges of RINGS (lists of [lon, lat]) sorted into latitude bands
// between SOUTH and NORTH, so that a horizontal ray meets only the edges of
// its band: { bands, bandOf(lat) }. The band count shrinks until every
// edge is listed in few bands, so long edges cannot make the index large.
export function edgeBands(rings, south, north) {
  const edges = [];
  for (const ring of rings) {
    for (let i = 0; i + 1 < ring.length; ++i) edges.push([ring[i], ring[i + 1]]);
  }
  const span = north - south;
  let count = Math.max(1, Math.min(4096, Math.ceil(edges.length / 4)));
  const bandOf = (lat, n) => Math.min(n - 1, Math.max(0, Math.floor(((lat - south) / span) * n)));
  for (;;) {
    let total = 0;
    for (const [a, b] of edges) {
      total += bandOf(Math.max(a[1], b[1]), count) - bandOf(Math.min(a[1], b[1]), count) + 1;
    }
    if (count === 1 || total <= 8 * edges.length) break;
    count = Math.max(1, Math.floor(count / 4));
  }
  const bands = Array.from({ length: count }, () => []);
  for (const e of edges) {
    const lo = bandOf(Math.min(e[0][1], e[1][1]), count);
    const hi = bandOf(Math.max(e[0][1], e[1][1]), count);
    for (let k = lo; k <= hi; ++k) bands[k].push(e);
  }
  return { bands, bandOf: (lat) => (span > 0 ? bandOf(lat, count) : 0) };
}

// Whether (lon, lat) lies inside the rings indexed by INDEX (edgeBands):
// even-odd along a ray due east in longitude and latitude.
export function insideBands(index, lon, lat) {
  let inside = false;
  for (const [a, b] of index.bands[index.bandOf(lat)]) {
    if ((a[1] > lat) !== (b[1] > lat)) {
      const x = a[0] + ((lat - a[1]) / (b[1] - a[1])) * (b[0] - a[0]);
      if (x > lon) inside = !inside;
    }
  }
  return inside;
}
