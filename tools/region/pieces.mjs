// The pieces (polygons) of a region: which lie where, which stations lie
// in them, and which of them go on the map.

import { fail, shown } from "./messages.mjs";
import { EARTH_RADIUS_KM, angle, arcAngle, edgeBands, insideBands, norm, planeAbout, unit,
         withoutPoleCut } from "./sphere.mjs";

// A piece within this distance of a station is on the map: offshore islands
// and exclaves near the stations belong to the picture, far-off territories
// do not.
export const PIECE_KEEP_KM = 100;
// A station this close to a kept piece's outline counts as inside it: the
// 1:50m outlines cut off headlands, skerries and small islands that hold
// coastal stations.
export const COAST_ALLOWANCE_KM = 25;

// A piece of RINGS (the outer ring, then holes, each a list of [lon, lat])
// belonging to region OWNER (0 the first, 1 the second), its longitudes
// mapped by WRAP (longitudeWrap) and any cut to a pole taken out of its
// rings (withoutPoleCut): { rings, vectors, owner, centre, radius, pole,
// south, north, west, east, plane, box, bands }: the rings, the unit
// vectors of every ring, the bounding cap (centre and angular radius), the
// pole it holds (-1 south, 1 north, 0 none), the bounds of the outer ring
// (or -90 or 90 and -180..180 for a piece that holds a pole), and for the
// inside test its rings drawn in the plane about the cap's centre, their
// box and the bands of their edges.
export function makePiece(rings, owner, wrap) {
  const mapped = rings.map((ring) => ring.map(([lon, lat]) => [wrap(lon), lat]));
  const uncut = mapped.map(withoutPoleCut).filter((ring) => ring !== null);
  const wrapped = uncut.length > 0 ? uncut : mapped;
  const vectors = wrapped.map((ring) => ring.map(([lon, lat]) => unit(lon, lat)));
  let c = [0, 0, 0];
  for (const v of vectors[0]) c = [c[0] + v[0], c[1] + v[1], c[2] + v[2]];
  const len = norm(c);
  c = len > 1e-12 ? [c[0] / len, c[1] / len, c[2] / len] : vectors[0][0];
  let radius = 0;
  for (const ring of vectors) for (const v of ring) radius = Math.max(radius, angle(c, v));
  const plane = planeAbout(c, radius);
  const flat = vectors.map((ring) => ring.map(plane).filter((xy) => xy !== null));
  const box = { x0: Infinity, y0: Infinity, x1: -Infinity, y1: -Infinity };
  for (const ring of flat) {
    for (const [x, y] of ring) {
      box.x0 = Math.min(box.x0, x); box.x1 = Math.max(box.x1, x);
      box.y0 = Math.min(box.y0, y); box.y1 = Math.max(box.y1, y);
    }
  }
  const piece = { rings: wrapped, vectors, owner, centre: c, radius, pole: 0, plane, box,
                  bands: edgeBands(flat, box.y0, box.y1) };
  piece.pole = insideFlat(piece, unit(0, -90)) ? -1 : insideFlat(piece, unit(0, 90)) ? 1 : 0;
  let [south, north, west, east] = [Infinity, -Infinity, Infinity, -Infinity];
  for (const [lon, lat] of wrapped[0]) {
    south = Math.min(south, lat); north = Math.max(north, lat);
    west = Math.min(west, lon); east = Math.max(east, lon);
  }
  if (piece.pole !== 0) {
    [west, east] = [-180, 180];
    if (piece.pole < 0) south = -90; else north = 90;
  }
  return Object.assign(piece, { south, north, west, east });
}

// Whether unit vector V lies inside the piece: even-odd over its rings in
// the plane of makePiece.
function insideFlat(piece, v) {
  const xy = piece.plane(v);
  if (xy === null) return false;
  const [x, y] = xy;
  const b = piece.box;
  if (x < b.x0 || x > b.x1 || y < b.y0 || y > b.y1) return false;
  return insideBands(piece.bands, x, y);
}

// Whether (lon, lat) lies inside the piece, on the sphere: even-odd over
// its rings, their edges great-circle arcs; longitudes count modulo 360.
export function insidePiece(piece, lon, lat) {
  return insideFlat(piece, unit(lon, lat));
}

// The great-circle distance in km from unit vector P to the piece's
// outline, or a lower bound of it no smaller than `enough` once that is
// certain.
export function distanceToPiece(piece, p, enough = 0) {
  const bound = angle(p, piece.centre) - piece.radius;
  if (bound * EARTH_RADIUS_KM >= enough && enough > 0) return bound * EARTH_RADIUS_KM;
  let best = Infinity;
  for (const ring of piece.vectors) {
    for (let i = 0; i + 1 < ring.length; ++i) {
      best = Math.min(best, arcAngle(p, ring[i], ring[i + 1]));
    }
  }
  return best * EARTH_RADIUS_KM;
}

// The distance in km from station S ({ wlon, lat, vector }) to the piece:
// 0 inside it, else as distanceToPiece with `enough`.
export function stationToPiece(piece, s, enough = 0) {
  if (insidePiece(piece, s.wlon, s.lat)) return 0;
  return distanceToPiece(piece, s.vector, enough);
}

// The smallest distance in km from any station to the piece: 0 when one
// lies inside it, otherwise the distance to its outline, the stations
// nearest its bounding cap first until the cap bound passes the best.
export function nearestStation(piece, stations) {
  for (const s of stations) if (insidePiece(piece, s.wlon, s.lat)) return 0;
  const order = stations.map((s) => ({ s, bound: angle(s.vector, piece.centre) - piece.radius }))
    .sort((a, b) => a.bound - b.bound);
  let best = Infinity;
  for (const { s, bound } of order) {
    if (bound * EARTH_RADIUS_KM >= best) break;
    best = Math.min(best, distanceToPiece(piece, s.vector));
  }
  return best;
}

// The pieces to map, { kept, note }: every piece when ALL, else those
// within PIECE_KEEP_KM of a station, with `note` the line that names those
// left out (null when none is).
export function choosePieces(pieces, stations, all) {
  if (all) return { kept: pieces, note: null };
  const kept = [];
  const left = [];
  for (const piece of pieces) {
    const d = nearestStation(piece, stations);
    (d <= PIECE_KEEP_KM ? kept : left).push({ piece, d });
  }
  if (left.length === 0) return { kept: kept.map((k) => k.piece), note: null };
  let largest = left[0];
  let nearest = Infinity;
  for (const l of left) {
    if (l.piece.radius > largest.piece.radius) largest = l;
    nearest = Math.min(nearest, l.d);
  }
  const p = largest.piece;
  const where = `the piece around (${((p.south + p.north) / 2).toFixed(2)}, ` +
                `${(((p.west + p.east) / 2 + 540) % 360 - 180).toFixed(2)})`;
  const more = left.length - 1;
  const note = `left out: ${where}` +
    (more > 0 ? ` and ${more} more piece${more === 1 ? "" : "s"}` : "") +
    `, ${Math.floor(nearest)} km and more from every station; --all-pieces keeps them`;
  return { kept: kept.map((k) => k.piece), note };
}

// Throws a RegionError when a station lies neither inside a piece nor
// within the coast allowance of one, naming the region of REGIONS (the
// outline file's) it lies in where there is one; REGION_TEXT names the
// outline in the message.
export function checkStationsInside(stations, pieces, regions, wrap, regionText) {
  for (const s of stations) {
    let nearest = Infinity;
    for (const piece of pieces) {
      nearest = Math.min(nearest, stationToPiece(piece, s, COAST_ALLOWANCE_KM));
      if (nearest <= COAST_ALLOWANCE_KM) break;
    }
    if (nearest <= COAST_ALLOWANCE_KM) continue;
    let exact = Infinity;
    for (const piece of pieces) exact = Math.min(exact, stationToPiece(piece, s));
    const home = homeRegion(regions, s, wrap);
    fail(`${s.where}: ${s.name} (${s.lat.toFixed(2)}, ${s.lon.toFixed(2)}) lies ` +
         (home ? `in ${shown(home.name)}, ` : "") +
         `${Math.round(exact)} km from ${regionText}; a station must lie inside it ` +
         `or within ${COAST_ALLOWANCE_KM} km of its coast`);
  }
}

// The region of REGIONS that holds station S, or failing that the nearest
// one within the coast allowance; null where there is none.
export function homeRegion(regions, s, wrap) {
  let best = null;
  let nearest = COAST_ALLOWANCE_KM;
  for (const r of regions) {
    if (r.name === null) continue;
    for (const polygon of r.polygons) {
      const d = stationToPiece(makePiece(polygon, 0, wrap), s, nearest);
      if (d === 0) return r;
      if (d < nearest) [best, nearest] = [r, d];
    }
  }
  return best;
}
