// The region tool's command line: its usage and help texts and the
// options and arguments of a run.

import { TOOL, shown, usage } from "./messages.mjs";

export const USAGE =
  `usage: ${TOOL} [--outline FILE] [--second NAME] [--all-pieces] REGION STATIONS.csv [OUTDIR]\n` +
  `       ${TOOL} --list [--outline FILE]\n` +
  `       ${TOOL} --help | --version`;
export const HELP = `${USAGE}

Makes varmik's input files for REGION in OUTDIR (default: the current
folder): initdata.dat and resdata.dat from the stations, bordfin.dat (the
largest kept piece), bordala.dat (the other kept pieces, or the --second
region), graticule.dat (meridians and parallels for --graticule) and, when
the stations have a height column, heights.dat (for --heights).

  REGION        the region's name in the outline; case and accents do not count
  STATIONS.csv  one station a line under a header naming the columns name,
                latitude, longitude, temperature and role (data or check);
                separated by commas, semicolons or tabs; optionally a
                short_name for the city files and a height column
                (elevation, alt_m, elev_ft, ...) for heights.dat
  --outline FILE  a GeoJSON or TopoJSON file (default: world-atlas's
                countries-50m.json); --atlas FILE is the same
  --second NAME   a second region whose outline becomes bordala.dat
  --all-pieces    keep every piece, also those far from every station
  --list          print the names of the regions in the outline
  --help          print this text; --version prints the version

Status: 0 done, 1 a fault in the input or in writing, 2 a wrong command line.`;

// The options and positional arguments of ARGV (the arguments after the
// script's name), read left to right: { action, outline, second,
// allPieces, list, positional }. `action` is "help" or "version" when one
// of those comes before anything wrong (the rest is then not read), else
// "run". A wrong command line throws a usage RegionError (status 2).
export function parseArguments(argv) {
  const o = { action: "run", outline: null, second: null, allPieces: false, list: false,
              positional: [] };
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    if (a === "--help" || a === "-h") {
      return { ...o, action: "help" };
    } else if (a === "--version") {
      return { ...o, action: "version" };
    } else if (a === "--outline" || a === "--atlas" || a === "--second") {
      if (i + 1 >= argv.length) usage(`${a} needs a value`);
      const key = a === "--second" ? "second" : "outline";
      if (o[key] !== null) usage(`${key === "second" ? "--second" : "--outline"} given twice`);
      o[key] = argv[++i];
    } else if (a === "--all-pieces") {
      o.allPieces = true;
    } else if (a === "--list") {
      o.list = true;
    } else if (a === "--") {
      o.positional.push(...argv.slice(i + 1, i + 4));
      if (argv.length - i - 1 > 3) usage("too many arguments");
      break;
    } else if (a.startsWith("-") && a !== "-") {
      usage(`unknown option ${shown(a)}`);
    } else {
      o.positional.push(a);
    }
  }
  const n = o.positional.length;
  if (o.list ? n !== 0 : n < 2 || n > 3) usage();
  return o;
}
