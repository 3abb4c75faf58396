// Region outlines from GeoJSON and TopoJSON files: every Polygon and
// MultiPolygon with its name, checked as it is read.

import fs from "node:fs";
import path from "node:path";

import { fail, reason, shown } from "./messages.mjs";
import { loadTopojson } from "./packages.mjs";

const isObject = (v) => v !== null && typeof v === "object" && !Array.isArray(v);
const isFiniteNumber = (v) => typeof v === "number" && Number.isFinite(v);

// A position as both formats have it: [lon, lat, ...] with finite numbers.
function isPosition(p) {
  return Array.isArray(p) && p.length >= 2 && isFiniteNumber(p[0]) && isFiniteNumber(p[1]);
}

// The outline file's regions: [{ name, object, polygons }], each polygon a
// list of rings (the outer one, then holes), each ring a list of [lon, lat].
// A malformed file ends the run naming what is wrong.
export function loadOutline(file) {
  let text;
  try {
    text = fs.readFileSync(file, "utf8");
  } catch (e) {
    fail(`cannot read ${shown(file)}: ${reason(e)}`);
  }
  let json;
  try {
    json = JSON.parse(text);
  } catch (e) {
    fail(`${shown(file)} is not a JSON file: ${e.message}`);
  }
  const bad = (what) => fail(`${shown(file)}: ${what}`);
  if (!isObject(json)) bad("not a GeoJSON or TopoJSON object");
  const stem = path.basename(file).replace(/\.(geo|topo)?json$/i, "");
  const regions = json.type === "Topology" ? topologyRegions(json, bad)
                                           : geojsonRegions(json, bad, stem);
  for (const r of regions) {
    for (const polygon of r.polygons) {
      for (const ring of polygon) {
        for (const p of ring) {
          if (!(Math.abs(p[1]) <= 90) || !(Math.abs(p[0]) <= 540)) {
            bad(`${shown(r.name)} has the position (${p[0]}, ${p[1]}), ` +
                "not a longitude and latitude in degrees");
          }
        }
      }
    }
  }
  return regions;
}

// A feature's name: its "name" property, or `fallback` without one.
function featureName(properties, where, bad, fallback) {
  const name = isObject(properties) ? properties.name : undefined;
  if (name === undefined || name === null) return fallback;
  if (typeof name !== "string") bad(`${where}: the name is not text`);
  return name;
}

// The regions of a TopoJSON topology: every Polygon and MultiPolygon in
// every object, its arcs checked and then decoded by topojson-client.
function topologyRegions(topology, bad) {
  if (!isObject(topology.objects)) bad("a TopoJSON file without objects");
  if (!Array.isArray(topology.arcs)) bad("a TopoJSON file whose arcs are not a list");
  const t = topology.transform;
  if (t !== undefined) {
    const pair = (v, nonzero) => Array.isArray(v) && v.length === 2 &&
      v.every((x) => isFiniteNumber(x) && (!nonzero || x !== 0));
    if (!isObject(t) || !pair(t.scale, true) || !pair(t.translate, false)) {
      bad("the transform needs a scale and a translate of two finite numbers each");
    }
  }
  const arcs = topology.arcs;
  for (let i = 0; i < arcs.length; ++i) {
    const arc = arcs[i];
    if (!Array.isArray(arc) || arc.length < 2) bad(`arc ${i} is not a list of 2 or more positions`);
    for (let k = 0; k < arc.length; ++k) {
      if (!isPosition(arc[k])) bad(`arc ${i}, position ${k} is not two finite numbers`);
    }
  }
  const arcIndex = (i, where) => {
    if (!Number.isInteger(i) || (i < 0 ? ~i : i) >= arcs.length) {
      bad(`${where}: the arc index ${shown(JSON.stringify(i))} is not one of the ` +
          `${arcs.length} arcs`);
    }
  };
  const ringsOf = (rings, where) => {
    if (!Array.isArray(rings)) bad(`${where}: its arcs are not a list of rings`);
    for (const ring of rings) {
      if (!Array.isArray(ring) || ring.length === 0) bad(`${where}: a ring is not a list of arcs`);
      for (const i of ring) arcIndex(i, where);
    }
  };
  const topojson = loadTopojson();
  const regions = [];
  const stack = Object.entries(topology.objects).map(([key, o]) => ({ o, object: key, where: key }))
    .reverse();
  while (stack.length > 0) {
    const { o, object, where } = stack.pop();
    if (!isObject(o)) bad(`${shown(where)} is not a geometry object`);
    if (o.type === "GeometryCollection") {
      if (!Array.isArray(o.geometries)) bad(`${shown(where)}: its geometries are not a list`);
      for (let i = o.geometries.length - 1; i >= 0; --i) {
        stack.push({ o: o.geometries[i], object, where: `${where}, geometry ${i + 1}` });
      }
      continue;
    }
    if (o.type !== "Polygon" && o.type !== "MultiPolygon") continue;
    if (o.type === "Polygon") {
      ringsOf(o.arcs, shown(where));
    } else {
      if (!Array.isArray(o.arcs)) bad(`${shown(where)}: its arcs are not a list of polygons`);
      for (const polygon of o.arcs) ringsOf(polygon, shown(where));
    }
    const name = featureName(o.properties, shown(where), bad, null);
    const geometry = topojson.feature(topology, o).geometry;
    const polygons = geometry.type === "Polygon" ? [geometry.coordinates] : geometry.coordinates;
    regions.push({ name, object, polygons });
  }
  return regions;
}

// The regions of a GeoJSON file: its Polygons and MultiPolygons, bare, in
// Features, FeatureCollections or GeometryCollections. A geometry without a
// name is known by the file's name without its extension.
function geojsonRegions(json, bad, stem) {
  const regions = [];
  const polygonOf = (rings, where) => {
    if (!Array.isArray(rings) || rings.length === 0) {
      bad(`${where}: a polygon is not a list of rings`);
    }
    return rings.map((ring) => {
      if (!Array.isArray(ring) || ring.length < 3) {
        bad(`${where}: a ring has fewer than 3 positions`);
      }
      const out = new Array(ring.length);
      for (let k = 0; k < ring.length; ++k) {
        if (!isPosition(ring[k])) {
          bad(`${where}: position ${k + 1} of a ring is not two finite numbers`);
        }
        out[k] = [ring[k][0], ring[k][1]];
      }
      const [first, last] = [out[0], out[out.length - 1]];
      if (first[0] !== last[0] || first[1] !== last[1]) out.push([first[0], first[1]]);
      return out;
    });
  };
  const stack = [{ o: json, name: stem, where: "the file" }];
  while (stack.length > 0) {
    const { o, name, where } = stack.pop();
    if (o === null) continue;  // a Feature without a geometry
    if (!isObject(o)) bad(`${where} is not a GeoJSON object`);
    if (o.type === "FeatureCollection") {
      if (!Array.isArray(o.features)) bad(`${where}: its features are not a list`);
      for (let i = o.features.length - 1; i >= 0; --i) {
        stack.push({ o: o.features[i], name, where: `feature ${i + 1}` });
      }
    } else if (o.type === "Feature") {
      const own = featureName(o.properties, where, bad, name);
      stack.push({ o: o.geometry ?? null, name: own, where });
    } else if (o.type === "GeometryCollection") {
      if (!Array.isArray(o.geometries)) bad(`${where}: its geometries are not a list`);
      for (let i = o.geometries.length - 1; i >= 0; --i) {
        stack.push({ o: o.geometries[i], name, where: `${where}, geometry ${i + 1}` });
      }
    } else if (o.type === "Polygon") {
      regions.push({ name, object: "", polygons: [polygonOf(o.coordinates, where)] });
    } else if (o.type === "MultiPolygon") {
      if (!Array.isArray(o.coordinates)) {
        bad(`${where}: its coordinates are not a list of polygons`);
      }
      regions.push({ name, object: "", polygons: o.coordinates.map((p) => polygonOf(p, where)) });
    } else if (typeof o.type !== "string") {
      bad(`${where} has no GeoJSON type`);
    }
  }
  return regions;
}
