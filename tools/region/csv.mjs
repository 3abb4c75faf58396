// Reading the stations file: a CSV as spreadsheets save it (commas,
// semicolons or tabs; decimal commas; columns in any order under their
// usual names), each station checked as varmik will read it.

import fs from "node:fs";

import { fail, reason, shown } from "./messages.mjs";

// varmik keeps a name in a 20-byte record with its terminating NUL.
export const MAX_NAME_BYTES = 19;
// The largest finite single-precision value: varmik reads temperatures and
// coordinates as floats, and a larger value is infinite there.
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

// The stations of FILE: [{ name, lat, lon, temperature (the text written),
// role, line }]. Every fault ends the run naming the line and what it holds.
export function readStations(file) {
  const lines = csvLines(file);
  if (lines.length === 0) fail(`${shown(file)} is empty`);
  const { sep, columns } = readHeader(lines[0], file);
  const decimalComma = sep !== ",";
  const need = Math.max(...Object.values(columns)) + 1;
  const stations = [];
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
    const name = field("name").replace(WHITE_SPACE, "_");
    if (name === "") fail(`${where}: the name is empty`);
    if (CONTROL.test(name)) fail(`${where}: the name "${shown(name)}" holds a control character`);
    const bytes = Buffer.byteLength(name, "utf8");
    if (bytes > MAX_NAME_BYTES) {
      fail(`${where}: the name "${name}" is ${bytes} bytes long; ` +
           `varmik keeps at most ${MAX_NAME_BYTES}`);
    }
    const number_ = (key, limit) => {
      const given = field(key);
      const t = decimalComma ? given.replace(",", ".") : given;
      const v = Number(t);
      if (!DECIMAL.test(t)) {
        const hint = /^[-+]?\d*,\d+$/.test(given)
          ? " (a decimal comma: write a decimal point, or separate the fields with ';')" : "";
        fail(`${where}: the ${key} "${shown(given)}" is not a number` +
             (limit < Infinity ? ` from -${limit} to ${limit}` : "") + hint);
      }
      if (Math.abs(v) > limit) {
        fail(`${where}: the ${key} "${given}" is not from -${limit} to ${limit}`);
      }
      if (!Number.isFinite(Math.fround(v)) || Math.abs(v) > FLOAT_MAX) {
        fail(`${where}: the ${key} "${given}" is not a finite number in single precision, ` +
             "as varmik reads it");
      }
      return { v, t };
    };
    const lat = number_("latitude", 90).v;
    const lon = number_("longitude", 180).v;
    const temperature = number_("temperature", Infinity).t;
    const role = field("role").toLowerCase();
    if (role !== "data" && role !== "check") {
      fail(`${where}: the role "${shown(field("role"))}" is neither data nor check`);
    }
    stations.push({ name, lat, lon, temperature, role, line: number, where });
  }
  return stations;
}
