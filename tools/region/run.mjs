// The region tool's run: the stations, the outline, the pieces and the
// projection, then the files and the report on standard output.

import { HELP, parseArguments } from "./cli.mjs";
import { oneEach, readStations } from "./csv.mjs";
import { groupsWarning } from "./groups.mjs";
import { excerpt, fail, shown, TOOL } from "./messages.mjs";
import { loadOutline } from "./outlines.mjs";
import { DEFAULT_OUTLINE, loadD3Geo, missingPackage, resolvePackage } from "./packages.mjs";
import { checkStationsInside, choosePieces, makePiece } from "./pieces.mjs";
import { graticule, graticuleFile, graticuleSummary } from "./graticule.mjs";
import { fitProjection } from "./projection.mjs";
import { comparable, findRegion } from "./regionnames.mjs";
import { longitudeWrap, unit } from "./sphere.mjs";
import { HEIGHTS, OUTPUTS, borderFile, checkOutputs, cityFile, coordinateDecimals, heightsFile,
         mapBounds, prepareFolder, shellQuote, withoutControls, writeOutputs } from "./output.mjs";

// Prints the names of the outline file's regions, sorted as compared, one
// a line.
function listRegions(outlineFile) {
  const names = new Set();
  for (const r of loadOutline(outlineFile)) if (r.name !== null) names.add(r.name);
  const sorted = [...names].sort((a, b) => comparable(a).localeCompare(comparable(b)));
  process.stdout.write(sorted.map((n) => `${shown(n)}\n`).join(""));
}

// Runs the tool on ARGV (the arguments after the script's name), VERSION
// the one --version prints: writes the files and the report, or the help,
// the version or the list on standard output. A fault throws a RegionError
// before anything is written, or after a failed write with the older files
// left whole.
export async function main(argv, version) {
  const options = parseArguments(argv);
  if (options.action === "help") return void process.stdout.write(`${HELP}\n`);
  if (options.action === "version") {
    return void process.stdout.write(`${TOOL} (numsuite) ${version}\n`);
  }
  const outlineFile = options.outline ?? resolvePackage(DEFAULT_OUTLINE);
  if (!outlineFile) missingPackage("world-atlas");
  if (options.list) return listRegions(outlineFile);
  const [regionArg, stationsFile, outDir = "."] = options.positional;

  const read = readStations(stationsFile);
  const { stations, repeats } = oneEach(read.stations, stationsFile);
  const heights = read.height;
  const data = stations.filter((s) => s.role === "data");
  const check = stations.filter((s) => s.role === "check");
  if (data.length === 0) {
    fail(`${shown(stationsFile)} has no data station; varmik needs at least one`);
  }
  const dataLines = new Map(data.map((s) => [s.name, s]));
  const both = check.find((s) => dataLines.has(s.name));
  if (both) {
    fail(`${shown(stationsFile)}, lines ${dataLines.get(both.name).line} and ${both.line}: ` +
         `${excerpt(both.name)} is both a data and a check station`);
  }

  const regions = loadOutline(outlineFile);
  const region = findRegion(regions, regionArg, outlineFile);
  const second = options.second ? findRegion(regions, options.second, outlineFile) : null;
  const allPolygons = [...region.polygons, ...(second?.polygons ?? [])];
  if (allPolygons.length === 0) {
    fail(`${shown(region.name)} has no outline in ${shown(outlineFile)}`);
  }
  const wrap = longitudeWrap(allPolygons);
  const pieces = [
    ...region.polygons.map((p) => makePiece(p, 0, wrap)),
    ...(second?.polygons ?? []).map((p) => makePiece(p, 1, wrap)),
  ];
  for (const s of stations) {
    s.wlon = wrap(s.lon);
    s.vector = unit(s.lon, s.lat);
  }
  const regionText = second ? `the outlines of ${shown(region.name)} and ${shown(second.name)}`
                            : `${shown(region.name)}'s outline`;
  checkStationsInside(stations, pieces, regions, wrap, regionText);
  const { kept, note } = choosePieces(pieces, stations, options.allPieces);

  const bounds = { west: Infinity, east: -Infinity, south: Infinity, north: -Infinity };
  for (const p of kept) {
    bounds.west = Math.min(bounds.west, p.west); bounds.east = Math.max(bounds.east, p.east);
    bounds.south = Math.min(bounds.south, p.south); bounds.north = Math.max(bounds.north, p.north);
  }
  // Pieces all west of the date line when counted on past 180 (Alaska
  // left out of the United States) are stated in ordinary longitudes.
  if (bounds.west >= 180) {
    bounds.west -= 360;
    bounds.east -= 360;
  }
  const d3 = await loadD3Geo();
  const projection = fitProjection(d3, kept, stations, bounds, region.name);

  let mainland;
  let islands;
  if (second) {
    mainland = kept.filter((p) => p.owner === 0).flatMap((p) => p.rings);
    islands = kept.filter((p) => p.owner === 1).flatMap((p) => p.rings);
  } else {
    const area = (piece) => {
      const q = piece.rings[0].map(([lon, lat]) => projection.project(lon, lat));
      let sum = 0;
      for (let i = 0; i + 1 < q.length; ++i) sum += q[i][0] * q[i + 1][1] - q[i + 1][0] * q[i][1];
      return Math.abs(sum);
    };
    let largest = 0;
    const areas = kept.map(area);
    areas.forEach((a, i) => { if (a > areas[largest]) largest = i; });
    mainland = kept[largest].rings;
    islands = kept.filter((_, i) => i !== largest).flatMap((p) => p.rings);
  }

  const names = heights ? [...OUTPUTS, HEIGHTS] : OUTPUTS;
  const grid = graticule(d3, bounds, projection);

  prepareFolder(outDir);
  checkOutputs(outDir, [stationsFile, outlineFile], names);
  const decimals = coordinateDecimals(projection.kmPerUnit);
  const texts = {
    "initdata.dat": cityFile(data, projection, decimals),
    "resdata.dat": cityFile(check, projection, decimals),
    "bordfin.dat": borderFile(mainland, projection),
    "bordala.dat": borderFile(islands, projection),
    "graticule.dat": graticuleFile(grid.lines),
  };
  if (heights) texts[HEIGHTS] = heightsFile([...data, ...check]);
  await writeOutputs(outDir, texts);
  const warning = groupsWarning(stations);
  if (warning) process.stderr.write(`${TOOL}: ${warning}\n`);

  const span = (lo, hi) => `${lo.toFixed(2)}..${hi.toFixed(2)}`;
  const out = [
    `${shown(region.name)}: ${kept.length} of ${pieces.length} pieces, ` +
    `lat ${span(bounds.south, bounds.north)}, lon ${span(bounds.west, bounds.east)}`,
  ];
  if (note) out.push(note);
  out.push(`projection: ${projection.text}`);
  out.push(`scale: ${projection.kmPerUnit} km per map unit`);
  out.push(...repeats);
  out.push(`initdata.dat: ${data.length} data stations`);
  out.push(`resdata.dat: ${check.length} check stations`);
  out.push(`bordfin.dat: ${mainland.length} rings${mapBounds(mainland, projection)}`);
  out.push(`bordala.dat: ${islands.length} rings${mapBounds(islands, projection)}`);
  out.push(`graticule.dat: ${graticuleSummary(grid)}`);
  if (heights) {
    const column = `the column '${excerpt(heights.header)}'`;
    out.push(`${HEIGHTS}: ${data.length + check.length} heights from ${column}` +
             (heights.feet ? ", converted from feet to metres" : ", in metres"));
    for (const other of heights.leftAlone) {
      out.push(`left alone: the column '${excerpt(other)}' (feet); the heights are ` +
               `from ${column}`);
    }
  }
  const folder = outDir.startsWith("-") ? `./${outDir}` : outDir;
  const cd = outDir === "." ? "" : `cd ${shellQuote(folder)} && `;
  out.push(`draw the map: ${cd}varmik --picture map.png ` +
           `--title ${shellQuote(withoutControls(region.name))} ` +
           `--km-per-unit ${projection.kmPerUnit} --graticule graticule.dat` +
           (heights ? ` --heights ${HEIGHTS} --stats` : ""));
  process.stdout.write(out.map((l) => `${l}\n`).join(""));
}

