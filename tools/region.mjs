#!/usr/bin/env node
// varmik-region: makes varmik's input files for one region, the city files
// initdata.dat and resdata.dat from a CSV of stations and the border files
// bordfin.dat and bordala.dat from an outline: by default the Natural Earth
// country outlines of the npm package world-atlas, or any GeoJSON or
// TopoJSON file given with --outline.
//
// The map covers the pieces (polygons) of the region that hold a station or
// lie within 100 km of one; every station must lie inside a piece or within
// 25 km of its coast. The kept pieces are projected conformally (transverse
// Mercator about their central meridian, or conic conformal where that
// keeps the scale closer to true, polar stereographic for pieces that
// hold a pole) and scaled to fill varmik's map box; graticule.dat holds
// the meridians and parallels of that map.
// docs/regions.md and the man page varmik-region(1) tell the whole story.
//
// This file only starts the run; the modules in region/ do the work, one
// concern each (run.mjs puts them together).

import { RegionError, TOOL } from "./region/messages.mjs";
import { USAGE } from "./region/cli.mjs";
import { main } from "./region/run.mjs";

const VERSION = "0.1.0";

try {
  await main(process.argv.slice(2), VERSION);
} catch (e) {
  if (!(e instanceof RegionError)) throw e;
  process.stderr.write((e.message ? `${TOOL}: ${e.message}\n` : "") +
                       (e.usage ? `${USAGE}\n` : ""));
  process.exit(e.status);
}
