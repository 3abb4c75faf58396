// The pieces (polygons) of a region: which lie where, which stations lie
// in them, and which of them go on the map.

import { excerpt, fail, shown } from "./messages.mjs";
import { EARTH_RADIUS_KM, RAD, angle, arcAngle, edgeBands, insideBands, norm, planeAbout, unit,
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

// The most left-out pieces the note names; the others are counted.
const PIECES_NAMED = 10;

// The area in km² of the piece on the sphere: its outer ring's less its
// holes', each from the sum over its edges of the longitude step times the
// mean of 2 + sin(latitude) at its ends (the area between the edge and the
// south pole), in either winding order.
export function pieceArea(piece) {
  let total = 0;
  piece.rings.forEach((ring, k) => {
    let sum = 0;
    for (let i = 0; i + 1 < ring.length; ++i) {
      const [[lon1, lat1], [lon2, lat2]] = [ring[i], ring[i + 1]];
      sum += (lon2 - lon1) * RAD * (2 + Math.sin(lat1 * RAD) + Math.sin(lat2 * RAD));
    }
    total += (k === 0 ? 1 : -1) * Math.abs(sum / 2);
  });
  return Math.max(0, total) * EARTH_RADIUS_KM * EARTH_RADIUS_KM;
}

// Whether the piece lies inside the bounds of STATIONS grown by
// PIECE_KEEP_KM: every point of its outer ring within that distance of the
// stations' latitude range along a meridian and of their (wrapped)
// longitude range along its own parallel.
function insideStationBounds(piece, stations) {
  let [south, north, west, east] = [Infinity, -Infinity, Infinity, -Infinity];
  for (const s of stations) {
    south = Math.min(south, s.lat); north = Math.max(north, s.lat);
    west = Math.min(west, s.wlon); east = Math.max(east, s.wlon);
  }
  const grow = PIECE_KEEP_KM / (EARTH_RADIUS_KM * RAD);
  return piece.rings[0].every(([lon, lat]) => {
    if (lat < south - grow || lat > north + grow) return false;
    const off = Math.max(0, west - lon, lon - east);
    return off * Math.cos(lat * RAD) <= grow;
  });
}

// The pieces to map, { kept, note }: every piece when ALL, else those
// within PIECE_KEEP_KM of a station or inside the stations' bounds grown by
// that much, with `note` the line that names those left out, the largest
// first by their middle and area (null when none is left out).
export function choosePieces(pieces, stations, all) {
  if (all) return { kept: pieces, note: null };
  const kept = [];
  const left = [];
  for (const piece of pieces) {
    const d = nearestStation(piece, stations);
    if (d <= PIECE_KEEP_KM || insideStationBounds(piece, stations)) {
      kept.push(piece);
    } else {
      left.push({ piece, d, area: pieceArea(piece) });
    }
  }
  if (left.length === 0) return { kept, note: null };
  const nearest = Math.min(...left.map((l) => l.d));
  left.sort((a, b) => b.area - a.area);
  // Two decimals, without the sign of a middle that rounds to zero.
  const fixed2 = (v) => (Math.abs(v) < 0.005 ? 0 : v).toFixed(2);
  const named = left.slice(0, PIECES_NAMED).map(({ piece: p, area }) =>
    `(${fixed2((p.south + p.north) / 2)}, ` +
    `${fixed2(((p.west + p.east) / 2 + 540) % 360 - 180)}) ` +
    `${area < 10 ? area.toFixed(1) : Math.round(area)} km²`);
  if (left.length > PIECES_NAMED) named.push(`and ${left.length - PIECES_NAMED} more`);
  const n = left.length;
  const note = `left out: ${n} piece${n === 1 ? "" : "s"}, ${Math.floor(nearest)} km and more ` +
    `from every station: ${named.join(", ")}; --all-pieces keeps them`;
  return { kept, note };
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
    fail(`${s.where}: ${excerpt(s.name)} (${s.lat.toFixed(2)}, ${s.lon.toFixed(2)}) lies ` +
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
