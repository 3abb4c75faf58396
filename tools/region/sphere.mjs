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
// spans every longitude either way). Longitudes are angles: one outside
// that range (a station at -179.9 for an outline written from 177 to 182)
// is moved by whole turns into it where it can be. Returns the mapping,
// lon => lon.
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
  const [west, east] = across ? [loEast, hiEast] : [lo, hi];
  return (lon) => {
    const w = across && lon < 0 ? lon + 360 : lon;
    if (w >= west && w <= east) return w;
    const turns = w < west ? Math.ceil((west - w) / 360) : -Math.ceil((w - east) / 360);
    const moved = w + 360 * turns;
    return moved >= west && moved <= east ? moved : w;
  };
}

// A vertex this close to a pole, in degrees, is where an outline cut along
// the date line runs down to the pole and back (world-atlas draws
// Antarctica's cut along -89.999), not a point of a coast.
export const POLE_CUT_DEG = 0.01;
// Unit vectors closer than this angle, in radians (6 mm on the Earth), are
// one place: 180 and -180 are one meridian.
const SAME_PLACE_RAD = 1e-9;

// RING (a list of [lon, lat], closed) without the cut by which an outline
// drawn in longitude and latitude reaches a pole: when a vertex lies within
// POLE_CUT_DEG of a pole, those vertices are dropped, then every vertex that
// repeats the place before it and every spike (a vertex whose neighbours
// are one place, as at the end of a cut down a meridian and back up it).
// Returns RING itself when it has no such vertex, else the ring left,
// closed, or null when fewer than 3 places are left of it.
export function withoutPoleCut(ring) {
  const polar = ([, lat]) => Math.abs(lat) >= 90 - POLE_CUT_DEG;
  if (!ring.some(polar)) return ring;
  const same = (a, b) => angle(unit(a[0], a[1]), unit(b[0], b[1])) < SAME_PLACE_RAD;
  const kept = [];
  for (const p of ring.slice(0, -1)) {
    if (polar(p)) continue;
    if (kept.length > 0 && same(kept[kept.length - 1], p)) continue;
    if (kept.length > 1 && same(kept[kept.length - 2], p)) {
      kept.pop();
      continue;
    }
    kept.push(p);
  }
  // The same over the ring's closing, where its end meets its start.
  for (let changed = true; changed && kept.length > 2;) {
    changed = false;
    if (same(kept[0], kept[kept.length - 1])) {
      kept.pop();
      changed = true;
    } else if (same(kept[1], kept[kept.length - 1])) {
      kept.shift();
      kept.pop();
      changed = true;
    } else if (same(kept[0], kept[kept.length - 2])) {
      kept.pop();
      kept.pop();
      changed = true;
    }
  }
  if (kept.length < 3) return null;
  return [...kept, kept[0]];
}

// Beyond this angular radius, in degrees, a piece is not drawn gnomonic for
// its inside test: the plane would stretch without bound towards 90.
const GNOMONIC_LIMIT_DEG = 80;

// A plane about unit vector C in which a piece of angular radius RADIUS
// (radians) around C is a plain polygon for the even-odd inside test: the
// gnomonic projection, which draws every great circle as a straight line,
// or beyond GNOMONIC_LIMIT_DEG the stereographic, which holds the whole
// sphere but C's antipode. Returns v => [x, y] for unit vectors v, null
// for a point the plane cannot hold (which lies outside the piece).
export function planeAbout(c, radius) {
  const axis = Math.abs(c[2]) < 0.9 ? [0, 0, 1] : [1, 0, 0];
  const a = cross(axis, c);
  const len = norm(a);
  const e1 = [a[0] / len, a[1] / len, a[2] / len];
  const e2 = cross(c, e1);
  const gnomonic = radius < GNOMONIC_LIMIT_DEG * RAD;
  return (v) => {
    const d = gnomonic ? dot(v, c) : 1 + dot(v, c);
    if (!(d > 1e-12)) return null;
    return [dot(v, e1) / d, dot(v, e2) / d];
  };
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
