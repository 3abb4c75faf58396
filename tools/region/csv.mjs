// Reading the stations file: a CSV as spreadsheets save it (commas,
// semicolons or tabs; decimal commas; columns in any order under their
// usual names), each station checked as varmik will read it.

import fs from "node:fs";

import { excerpt, fail, reason, shown } from "./messages.mjs";

// varmik keeps a name in a 20-byte record with its terminating NUL.
export const MAX_NAME_BYTES = 19;
// The largest finite single-precision value: varmik reads temperatures and
// coordinates as floats, and a larger value is infinite there.
// The largest longitude a station may give: 0..360 is the other common way
// of writing them (outlines of the Pacific often use it).
const LONGITUDE_MAX = 360;
const FLOAT_MAX = 3.4028234663852886e38;
// What varmik's %s stops a name at.
const WHITE_SPACE = /[ \t\n\v\f\r]/g;
// What varmik reads as a control character in a name (after white space has
// become underscores): the other C0 bytes and DEL.
const CONTROL = /[\u0000-\u001f\u007f]/;
// What varmik's %f reads in full: a decimal number, optionally with exponent.
const DECIMAL = /^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$/;

// The header names each column is known by (compared in lower case).
const COLUMNS = [
  { key: "name", names: ["name", "station", "city"] },
  { key: "latitude", names: ["latitude", "lat"] },
  { key: "longitude", names: ["longitude", "lon", "lng", "long"] },
  { key: "temperature", names: ["temperature", "temp", "t"] },
  { key: "role", names: ["role", "type"] },
];
const SEPARATORS = [",", ";", "\t"];
const separatorName = (s) => (s === "\t" ? "tab" : `'${s}'`);

// One CSV line into fields at SEP; a field in double quotes may hold the
// separator, and "" inside it stands for one double quote. Null where a
// quoted field is left open or followed by more than blanks.
export function csvFields(line, sep) {
  const fields = [];
  let i = 0;
  for (;;) {
    let field = "";
    while (line[i] === " ") ++i;
    if (line[i] === '"') {
      for (++i; ; ++i) {
        if (i >= line.length) return null;
        if (line[i] === '"') {
          if (line[i + 1] !== '"') break;
          ++i;
        }
        field += line[i];
      }
      ++i;
      const rest = line.indexOf(sep, i);
      if (line.slice(i, rest < 0 ? line.length : rest).trim() !== "") return null;
      i = rest < 0 ? line.length : rest;
    } else {
      const end = line.indexOf(sep, i);
      field = line.slice(i, end < 0 ? line.length : end);
      i = end < 0 ? line.length : end;
    }
    fields.push(field.trim());
    if (i >= line.length) return fields;
    ++i;
  }
}

// The lines of FILE as text with their numbers, blank ones left out; input
// that is not UTF-8 ends the run naming its first such line.
export function csvLines(file) {
  let bytes;
  try {
    bytes = fs.readFileSync(file);
  } catch (e) {
    fail(`cannot read ${shown(file)}: ${reason(e)}`);
  }
  const decoder = new TextDecoder("utf-8", { fatal: true, ignoreBOM: false });
  const lines = [];
  let start = 0;
  for (let number = 1; start <= bytes.length; ++number) {
    let end = bytes.indexOf(0x0a, start);
    if (end < 0) end = bytes.length;
    let text;
    try {
      text = decoder.decode(bytes.subarray(start, end));
    } catch {
      fail(`${shown(file)}, line ${number}: the text is not UTF-8; save the file as UTF-8 ` +
           "(in a spreadsheet: CSV UTF-8)");
    }
    if (number === 1) text = text.replace(/^\uFEFF/, "");
    text = text.replace(/\r$/, "");
    if (text.trim() !== "") lines.push({ number, text });
    start = end + 1;
  }
  return lines;
}

// The column of each field the header names; the separator is the one of
// comma, semicolon and tab that makes the header name the most columns.
export function readHeader(first, file) {
  const where = `${shown(file)}, line ${first.number}`;
  let best = null;
  for (const sep of SEPARATORS) {
    const fields = csvFields(first.text, sep) ?? [first.text];
    const columns = {};
    let known = 0;
    fields.forEach((f, i) => {
      const c = COLUMNS.find((col) => col.names.includes(f.toLowerCase()));
      if (c && columns[c.key] === undefined) {
        columns[c.key] = i;
        ++known;
      } else if (c) {
        fail(`${where}: the header names the ${c.key} twice, in columns ` +
             `${columns[c.key] + 1} and ${i + 1}`);
      }
    });
    if (!best || known > best.known) best = { sep, fields, columns, known };
  }
  if (best.known === COLUMNS.length) return best;
  const { fields } = best;
  const quoted = (f) => `'${shown(f.length > 40 ? `${f.slice(0, 40)}…` : f)}'`;
  if (best.known === 0) {
    const numbers = fields.filter((f) => /^[-+]?\d/.test(f)).length;
    if (numbers >= 2) {
      fail(`${where}: the first line ${quoted(first.text)} seems to be a station, not a header; ` +
           "begin the file with the line name,latitude,longitude,temperature,role");
    }
    const guess = SEPARATORS.filter((s) => s !== best.sep && first.text.includes(s));
    fail(`${where}: the header's ${fields.length} field${fields.length === 1 ? " is" : "s are"} ` +
         `${fields.map(quoted).join(", ")}: no column is named name, latitude, longitude, ` +
         "temperature or role" +
         (guess.length > 0 ? `; the separator seems to be ${separatorName(guess[0])}` : ""));
  }
  const missing = COLUMNS.filter((c) => best.columns[c.key] === undefined)
    .map((c) => `${c.key} (or ${c.names.filter((n) => n !== c.key).join(", ")})`);
  fail(`${where}: the header's ${fields.length} fields are ${fields.map(quoted).join(", ")} ` +
       `(separated by ${separatorName(best.sep)}): no column for ${missing.join(" or ")}`);
}

// The optional columns: the name written into the city files where it
// differs from the station's (for names longer than varmik keeps).
const SHORT_NAME = { key: "short name", names: ["short_name", "label", "abbreviation"] };
// A height column: one of these names with no unit or a unit in metres, or
// with a unit in feet (then group 3 is set), in any case.
const HEIGHT = /^(elevation|elev|altitude|alt|height|z)(?:(_m| ?\(m\)| m)|(_ft| ?\(ft\)| ft))?$/i;
// Metres in a foot (the international foot).
const FOOT_M = 0.3048;
// The heights varmik takes, in metres: from below the Dead Sea's shore to
// above the highest summit.
const HEIGHT_MIN_M = -500;
const HEIGHT_MAX_M = 9000;

// The optional columns of the header FIELDS: { shortName, height,
// leftAlone } with shortName the index of the short name's column or
// undefined, height { index, header, feet } or null, and leftAlone the
// headers of the height columns in feet not taken beside one in metres.
// Two columns of a short name, two height columns in metres, or two in feet
// without one in metres, are refused naming both.
function optionalColumns(fields, where) {
  let shortName;
  const metres = [];
  const feet = [];
  fields.forEach((f, i) => {
    if (SHORT_NAME.names.includes(f.toLowerCase())) {
      if (shortName !== undefined) {
        fail(`${where}: the header names the ${SHORT_NAME.key} twice, in columns ` +
             `${shortName + 1} and ${i + 1}`);
      }
      shortName = i;
    }
    const m = HEIGHT.exec(f);
    if (m) (m[3] ? feet : metres).push({ index: i, header: f, feet: Boolean(m[3]) });
  });
  const both = (list, unit) => {
    const [a, b] = list;
    fail(`${where}: the columns '${excerpt(a.header)}' and '${excerpt(b.header)}' ` +
         `(${a.index + 1} and ${b.index + 1}) both hold heights in ${unit}; ` +
         "keep one of them, or rename the other");
  };
  if (metres.length > 1) both(metres, "metres");
  if (metres.length === 0 && feet.length > 1) both(feet, "feet");
  const height = metres[0] ?? feet[0] ?? null;
  const leftAlone = metres.length === 1 ? feet.map((c) => c.header) : [];
  return { shortName, height, leftAlone };
}

// The stations of FILE and its height column: { stations, height } with
// stations [{ name (as written into the city files), lat, lon, temperature
// (the text written), role, line, where, height (the text of heights.dat,
// in metres; only with a height column) }] and height null or { header,
// feet, leftAlone } (the headers of the other height columns, in feet).
// Every fault throws a RegionError naming the line and what it holds;
// names too long for varmik and missing heights are named all at once.
export function readStations(file) {
  const lines = csvLines(file);
  if (lines.length === 0) fail(`${shown(file)} is empty`);
  const { sep, columns, fields: header } = readHeader(lines[0], file);
  const optional = optionalColumns(header, `${shown(file)}, line ${lines[0].number}`);
  const decimalComma = sep !== ",";
  const need = Math.max(...Object.values(columns)) + 1;
  const stations = [];
  const tooLong = [];
  const noHeight = [];
  for (let l = 1; l < lines.length; ++l) {
    const { number, text } = lines[l];
    const where = `${shown(file)}, line ${number}`;
    const fields = csvFields(text, sep);
    if (!fields) fail(`${where}: a field in double quotes is not closed where it should be`);
    if (fields.length < need) {
      const absent = COLUMNS.filter((c) => columns[c.key] >= fields.length).map((c) => c.key);
      const other = SEPARATORS.find((x) => x !== sep && text.includes(x));
      fail(`${where}: ${fields.length} field${fields.length === 1 ? "" : "s"} ` +
           `(separated by ${separatorName(sep)}), so the ${absent.join(" and the ")} ` +
           `${absent.length === 1 ? "is" : "are"} missing` +
           (other ? `; the line seems to be separated by ${separatorName(other)}` : ""));
    }
    const field = (key) => fields[columns[key]];
    const short = optional.shortName === undefined ? "" : fields[optional.shortName] ?? "";
    const name = (short !== "" ? short : field("name")).replace(WHITE_SPACE, "_");
    if (name === "") fail(`${where}: the name is empty`);
    if (CONTROL.test(name)) {
      fail(`${where}: the name "${excerpt(name)}" holds a control character`);
    }
    const bytes = Buffer.byteLength(name, "utf8");
    if (bytes > MAX_NAME_BYTES) tooLong.push({ number, name, bytes });
    // number_(key, limit, low): the field `key` as a number from `low` (default
    // -limit) to `limit`.
    const number_ = (key, limit, low = -limit) => {
      const given = field(key);
      const t = decimalComma ? given.replace(",", ".") : given;
      const v = Number(t);
      if (!DECIMAL.test(t)) {
        const hint = /^[-+]?\d*,\d+$/.test(given)
          ? " (a decimal comma: write a decimal point, or separate the fields with ';')" : "";
        fail(`${where}: the ${key} "${excerpt(given)}" is not a number` +
             (limit < Infinity ? ` from ${low} to ${limit}` : "") + hint);
      }
      if (v < low || v > limit) {
        fail(`${where}: the ${key} "${excerpt(given)}" is not from ${low} to ${limit}`);
      }
      if (!Number.isFinite(Math.fround(v)) || Math.abs(v) > FLOAT_MAX) {
        fail(`${where}: the ${key} "${excerpt(given)}" is not a finite number in single ` +
             "precision, as varmik reads it");
      }
      return { v, t };
    };
    const lat = number_("latitude", 90).v;
    // Longitudes are angles: east of Greenwich as -180..180 or 0..360, both
    // compared modulo 360 with the outline's.
    const lon = number_("longitude", LONGITUDE_MAX, -180).v;
    const temperature = number_("temperature", Infinity).t;
    const role = field("role").toLowerCase();
    if (role !== "data" && role !== "check") {
      fail(`${where}: the role "${excerpt(field("role"))}" is neither data nor check`);
    }
    const station = { name, lat, lon, temperature, role, line: number, where };
    if (optional.height) {
      const given = fields[optional.height.index] ?? "";
      const t = decimalComma ? given.replace(",", ".") : given;
      const metres = Number(t) * (optional.height.feet ? FOOT_M : 1);
      if (given === "") {
        noHeight.push(`line ${number} ${excerpt(name)} (empty)`);
      } else if (!DECIMAL.test(t)) {
        noHeight.push(`line ${number} ${excerpt(name)} ("${excerpt(given)}")`);
      } else if (!(metres >= HEIGHT_MIN_M && metres <= HEIGHT_MAX_M)) {
        noHeight.push(`line ${number} ${excerpt(name)} ("${excerpt(given)}": not from ` +
                      `${HEIGHT_MIN_M} to ${HEIGHT_MAX_M} m)`);
      }
      station.height = optional.height.feet ? metres.toFixed(1) : t;
    }
    stations.push(station);
  }
  if (tooLong.length === 1) {
    const [{ number, name, bytes }] = tooLong;
    fail(`${shown(file)}, line ${number}: the name "${excerpt(name)}" is ${bytes} bytes long; ` +
         `varmik keeps at most ${MAX_NAME_BYTES}`);
  }
  if (tooLong.length > 1) {
    fail(`${shown(file)}: ${tooLong.length} names are longer than the ${MAX_NAME_BYTES} bytes ` +
         "varmik keeps: " +
         tooLong.map((t) => `line ${t.number} "${excerpt(t.name)}" (${t.bytes} bytes)`)
           .join(", ") +
         "; shorten them, or give shorter ones in a column short_name");
  }
  if (noHeight.length > 0) {
    const n = noHeight.length;
    fail(`${shown(file)}: ${n} station${n === 1 ? " has" : "s have"} no height in the column ` +
         `'${excerpt(optional.height.header)}': ${noHeight.join(", ")}; ` +
         `each station needs one, in ${optional.height.feet ? "feet" : "metres"}`);
  }
  const height = optional.height && { header: optional.height.header,
                                      feet: optional.height.feet,
                                      leftAlone: optional.leftAlone };
  return { stations, height };
}

// STATIONS (readStations') with each station given twice with the same
// values (position, temperature, role and height, compared as numbers)
// taken once: { stations, repeats } with repeats the notes saying so, one
// for each line left out. A name given twice in one role with other values
// throws a RegionError naming both lines and the values that differ; a
// name in both roles is left for the caller to refuse.
export function oneEach(stations, file) {
  const first = new Map();
  const kept = [];
  const repeats = [];
  const keys = [["latitude", "lat"], ["longitude", "lon"], ["temperature", "temperature"],
                ["height", "height"]];
  for (const s of stations) {
    const k = `${s.role} ${s.name}`;
    const f = first.get(k);
    if (!f) {
      first.set(k, s);
      kept.push(s);
      continue;
    }
    const differ = keys.filter(([, key]) => Number(f[key]) !== Number(s[key]) &&
                                            !(f[key] === undefined && s[key] === undefined));
    if (differ.length > 0) {
      fail(`${shown(file)}, lines ${f.line} and ${s.line}: ${excerpt(s.name)} is given twice ` +
           "with different values (" +
           differ.map(([what, key]) => `${what} ${excerpt(f[key])} and ${excerpt(s[key])}`)
             .join(", ") +
           "); give it once, or give each its own name");
    }
    repeats.push(`${shown(file)}, line ${s.line}: ${excerpt(s.name)} again, as on line ` +
                 `${f.line}; taken once`);
  }
  return { stations: kept, repeats };
}
