// Stations that fall into groups far apart: single linkage over
// great-circle distances, where two stations are in one group when a chain
// of stations each within the gap of the next joins them.

import { EARTH_RADIUS_KM } from "./sphere.mjs";

// Groups further apart than this are named: a quadratic surface over both
// spans the sea or the land between them, and the map of both leaves each
// small.
export const GROUP_GAP_KM = 500;

// The groups of STATIONS (each with `vector`, its unit vector, and `wlon`
// and `lat`) when every station of one group lies more than GAP_KM from
// every station of another: [{ count, lat, lon }] with the middle of each
// group's bounds in latitude and longitude (ordinary longitudes), the
// largest group first, then by first station. Cells of the unit vectors'
// space a third of the gap's chord wide hold stations that are surely
// joined, so the work grows with the stations, not their square.
export function stationGroups(stations, gapKm = GROUP_GAP_KM) {
  const chord = 2 * Math.sin(Math.min(Math.PI, gapKm / EARTH_RADIUS_KM) / 2);
  // Two points in one cell lie at most sqrt(3) cell widths apart.
  const cellWidth = chord / Math.sqrt(3) * (1 - 1e-9);
  const parent = stations.map((_, i) => i);
  const root = (i) => {
    while (parent[i] !== i) i = parent[i] = parent[parent[i]];
    return i;
  };
  const join = (a, b) => {
    const [ra, rb] = [root(a), root(b)];
    if (ra !== rb) parent[Math.max(ra, rb)] = Math.min(ra, rb);
  };
  const cells = new Map();
  stations.forEach((s, i) => {
    const key = s.vector.map((c) => Math.floor(c / cellWidth)).join(",");
    const cell = cells.get(key);
    if (cell) {
      join(cell.members[0], i);
      cell.members.push(i);
    } else {
      cells.set(key, { at: s.vector.map((c) => Math.floor(c / cellWidth)), members: [i] });
    }
  });
  const chord2 = chord * chord;
  const near = (a, b) => {
    const [p, q] = [stations[a].vector, stations[b].vector];
    return (p[0] - q[0]) ** 2 + (p[1] - q[1]) ** 2 + (p[2] - q[2]) ** 2 <= chord2;
  };
  // A cell's stations may lie within the gap of those up to two cells off
  // on each axis.
  const reach = Math.ceil(Math.sqrt(3));
  for (const cell of cells.values()) {
    const [x, y, z] = cell.at;
    for (let dx = -reach; dx <= reach; ++dx) {
      for (let dy = -reach; dy <= reach; ++dy) {
        for (let dz = -reach; dz <= reach; ++dz) {
          const other = cells.get(`${x + dx},${y + dy},${z + dz}`);
          if (!other || other === cell || root(other.members[0]) === root(cell.members[0])) {
            continue;
          }
          search: for (const a of cell.members) {
            for (const b of other.members) {
              if (near(a, b)) {
                join(a, b);
                break search;
              }
            }
          }
        }
      }
    }
  }
  const groups = new Map();
  stations.forEach((s, i) => {
    const r = root(i);
    let g = groups.get(r);
    if (!g) groups.set(r, g = { count: 0, first: i, south: Infinity, north: -Infinity,
                                west: Infinity, east: -Infinity });
    g.count += 1;
    g.south = Math.min(g.south, s.lat); g.north = Math.max(g.north, s.lat);
    g.west = Math.min(g.west, s.wlon); g.east = Math.max(g.east, s.wlon);
  });
  return [...groups.values()].sort((a, b) => b.count - a.count || a.first - b.first)
    .map((g) => ({ count: g.count, lat: (g.south + g.north) / 2,
                   lon: ((g.west + g.east) / 2 + 540) % 360 - 180 }));
}

// The most groups the warning names; the others are counted.
const GROUPS_NAMED = 10;

// The warning when STATIONS fall into more than one group (stationGroups),
// without the tool's name; null for one group.
export function groupsWarning(stations) {
  const groups = stationGroups(stations);
  if (groups.length < 2) return null;
  const named = groups.slice(0, GROUPS_NAMED).map((g) =>
    `${g.count} station${g.count === 1 ? "" : "s"} around ` +
    `(${g.lat.toFixed(2)}, ${g.lon.toFixed(2)})`);
  if (groups.length > GROUPS_NAMED) named.push(`and ${groups.length - GROUPS_NAMED} more`);
  return `warning: the stations fall into ${groups.length} groups more than ${GROUP_GAP_KM} km ` +
         `apart: ${named.join(", ")}; one surface over all of them spans the gap between ` +
         "them and shrinks the map: map each group on its own (a stations file for each)";
}
