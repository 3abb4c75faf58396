// The conformal projection of the kept pieces onto varmik's map box:
// transverse Mercator or conic conformal, whichever keeps the scale
// closer to true, or polar stereographic for pieces that hold a pole, and
// the km per map unit.

import { fail, shown } from "./messages.mjs";
import { BOX, MARGIN } from "./mapbox.mjs";
import { EARTH_RADIUS_KM, RAD } from "./sphere.mjs";

const round2 = (v) => Math.round(v * 100) / 100;
// Upwards to two decimals. A value that has two decimals already may come
// out a hair above the whole number when multiplied by 100
// (1.1 * 100 = 110.00000000000001) and must not be raised to the next one.
export const ceil2 = (v) => Math.ceil(v * 100 - 1e-6) / 100;

// The central meridians a polar map may have up the page, in degrees
// apart: round longitudes, close enough that one of them turns the
// region's longest way along the box.
const POLAR_TURN_DEG = 15;

// The projections to choose from for the kept pieces within BOUNDS: for
// pieces that hold a pole (POLE -1 south, 1 north), the polar
// stereographic about it with each central meridian a multiple of
// POLAR_TURN_DEG, that meridian up the page towards the north pole; else transverse Mercator about their central meridian and
// latitude, and conic conformal with standard parallels a sixth of the
// latitude range inside its ends. Parameters are rounded to two decimals,
// so the printed ones are those used.
export function candidateProjections(d3, bounds, pole = 0) {
  const lon0 = round2((bounds.west + bounds.east) / 2);
  const lat0 = round2((bounds.south + bounds.north) / 2);
  if (pole !== 0) {
    // The stereographic of d3 is true to scale at its centre at twice its
    // stated scale.
    return Array.from({ length: 360 / POLAR_TURN_DEG }, (_, i) => {
      const meridian = i * POLAR_TURN_DEG > 180 ? i * POLAR_TURN_DEG - 360 : i * POLAR_TURN_DEG;
      return {
        name: "polar stereographic",
        params: `${pole < 0 ? "south" : "north"} pole, central meridian ${meridian}`,
        make: () => d3.geoStereographic().rotate([-meridian, -90 * pole]).scale(2)
          .translate([0, 0]),
        turns: true,
      };
    });
  }
  const list = [{
    name: "transverse Mercator",
    params: `central meridian ${lon0}, latitude of origin ${lat0}`,
    make: () => d3.geoTransverseMercator().rotate([-lon0, -lat0]).scale(1).translate([0, 0]),
  }];
  const span = bounds.north - bounds.south;
  const p1 = round2(bounds.south + span / 6);
  const p2 = round2(bounds.north - span / 6);
  if (span > 0 && Math.abs(bounds.north) < 89 && Math.abs(bounds.south) < 89 &&
      Math.abs(p1 + p2) > 1) {
    list.push({
      name: "conic conformal",
      params: `standard parallels ${p1} and ${p2}, central meridian ${lon0}`,
      make: () => d3.geoConicConformal().parallels([p1, p2]).rotate([-lon0, 0]).scale(1)
        .translate([0, 0]),
    });
  }
  return list;
}

// A step in latitude for the numerical scale factor, in degrees: small
// against the region, large against rounding in the projected values.
const SCALE_STEP_DEG = 1e-4;

// The conformal scale factor of projection P at (lon, lat): projected
// length of a short meridian step over its length on the unit sphere.
export function scaleFactor(p, lon, lat) {
  const step = lat > 0 ? -SCALE_STEP_DEG : SCALE_STEP_DEG;
  const a = p([lon, lat]);
  const b = p([lon, lat + step]);
  return Math.hypot(b[0] - a[0], b[1] - a[1]) / (Math.abs(step) * RAD);
}

// The projection of the kept pieces whose scale factor varies least over
// their points and the stations (of those that vary alike, the one that
// draws them largest), fitted to varmik's box: a function from
// [lon, lat] to map [x, y], the km per map unit S, what to print, and a
// maker of the same projection in d3-geo. S is
// true at the geometric mean of the smallest and largest scale factor, so
// map distances err as much above as below; the scale factor printed is
// the projection's own at its true-scale line relative to that.
export function fitProjection(d3, pieces, stations, bounds, regionName) {
  const points = [];
  for (const piece of pieces) for (const ring of piece.rings) for (const p of ring) points.push(p);
  const stationPoints = stations.map((s) => [s.wlon, s.lat]);
  const poles = new Set(pieces.map((p) => p.pole ?? 0));
  poles.delete(0);
  if (poles.size > 1) fail(`${shown(regionName)} cannot be projected: it holds both poles`);
  const room = { x: BOX.x1 - BOX.x0 - 2 * MARGIN, y: BOX.y1 - BOX.y0 - 2 * MARGIN };
  let best = null;
  for (const candidate of candidateProjections(d3, bounds, [...poles][0] ?? 0)) {
    const c = { ...candidate, raw: candidate.make() };
    let [kmin, kmax, ok] = [Infinity, 0, true];
    for (const list of [points, stationPoints]) {
      for (const [lon, lat] of list) {
        const k = scaleFactor(c.raw, lon, lat);
        if (!Number.isFinite(k) || k <= 0) { ok = false; break; }
        if (k < kmin) kmin = k;
        if (k > kmax) kmax = k;
      }
    }
    if (!ok) continue;
    let [x0, y0, x1, y1] = [Infinity, Infinity, -Infinity, -Infinity];
    for (const list of [points, stationPoints]) for (const p of list) {
      const [x, y] = c.raw(p);
      x0 = Math.min(x0, x); x1 = Math.max(x1, x);
      y0 = Math.min(y0, y); y1 = Math.max(y1, y);
    }
    // How large the map comes out at true scale: of one projection turned
    // about its centre (the polar stereographic), whose scale varies alike
    // every way, the largest is taken.
    const size = Math.min(room.x / (x1 - x0 || Infinity), room.y / (y1 - y0 || Infinity)) /
      Math.sqrt(kmin * kmax);
    const variation = kmax / kmin;
    const turned = best && best.name === c.name && c.turns;
    if (!best || (turned ? size > best.size * (1 + 1e-9) : variation < best.variation - 1e-12)) {
      best = { ...c, kmin, kmax, variation, size, x0, y0, x1, y1 };
    }
  }
  if (!best) fail(`${shown(regionName)} cannot be projected: it spans too much of the globe`);
  const { x0, y0, x1, y1 } = best;
  const kRef = Math.sqrt(best.kmin * best.kmax);
  // Extent below this, in km, is no area to map.
  const NO_EXTENT_KM = 1e-3;
  if (Math.max(x1 - x0, y1 - y0) * EARTH_RADIUS_KM / kRef < NO_EXTENT_KM) {
    fail(`the outline of ${shown(regionName)} has no extent: all its points are one place`);
  }
  const fit = Math.min(room.x / (x1 - x0 || Infinity), room.y / (y1 - y0 || Infinity));
  const kmPerUnit = ceil2(EARTH_RADIUS_KM / (fit * kRef));
  const u = EARTH_RADIUS_KM / (kmPerUnit * kRef);
  const [xc, yc] = [(BOX.x0 + BOX.x1) / 2, (BOX.y0 + BOX.y1) / 2];
  const [mx, my] = [(x0 + x1) / 2, (y0 + y1) / 2];
  return {
    kmPerUnit,
    project: (lon, lat) => {
      const [x, y] = best.raw([lon, lat]);
      return [xc + (x - mx) * u, yc - (y - my) * u];
    },
    text: `${best.name}, ${best.params}, scale factor ${(1 / kRef).toFixed(4)}`,
    // The same projection as a new d3-geo projection to map units, y up.
    mapProjection: () => {
      const p = best.make();
      return p.scale(p.scale() * u).translate([xc - mx * u, yc + my * u]).reflectY(true);
    },
  };
}
