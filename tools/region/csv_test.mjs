// Reading the stations file: the dialects spreadsheets save, and the
// faults named by their line.

import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";

import { csvFields, oneEach, readStations } from "./csv.mjs";
import { RegionError } from "./messages.mjs";
import { scratchDir } from "./testing.mjs";

// The stations of a file holding TEXT (a string or bytes).
function stationsOf(text) {
  const file = path.join(scratchDir(), "s.csv");
  fs.writeFileSync(file, text);
  return readStations(file).stations;
}

// The height column readStations finds under HEADER.
function heightOf(header) {
  const file = path.join(scratchDir(), "s.csv");
  fs.writeFileSync(file, `${header}\n`);
  return readStations(file).height;
}

// The message a file holding TEXT is refused with, after the file's name.
function refusal(text) {
  try {
    stationsOf(text);
  } catch (e) {
    assert.ok(e instanceof RegionError && e.status === 1, String(e));
    return e.message.replace(/^[^,]*s\.csv/, "");
  }
  assert.fail(`${JSON.stringify(text)} was read`);
}

test("fields split at the separator, quoted fields whole", () => {
  const cases = [
    // [line, separator, fields or null]
    ["a,b,c", ",", ["a", "b", "c"]],
    [" a , b ,", ",", ["a", "b", ""]],
    ['"x, y",2', ",", ["x, y", "2"]],
    ['"say ""hi""";3', ";", ['say "hi"', "3"]],
    ["a\t6,5", "\t", ["a", "6,5"]],
    ['"open,1', ",", null],
    ['"closed" trailing,1', ",", null],
  ];
  for (const [line, sep, fields] of cases) assert.deepEqual(csvFields(line, sep), fields, line);
});

test("the dialects spreadsheets save are read alike", () => {
  const expected = [{ name: "Kotka_Rankki", lat: 60.47, lon: 26.95, temperature: "5.9",
                      role: "check" }];
  const texts = [
    "name,latitude,longitude,temperature,role\nKotka Rankki,60.47,26.95,5.9,check\n",
    "Name;Lat;Lon;Temp;Type\nKotka Rankki;60,47;26,95;5,9;CHECK\n",
    "station\tlng\tlat\tt\trole\r\nKotka Rankki\t26,95\t60,47\t5,9\tcheck\r\n\r\n",
    "\uFEFFcity,lat,long,temperature,role,elevation,,\n\n" +
    '"Kotka Rankki",60.47,26.95,5.9,check,4,,\n',
  ];
  for (const text of texts) {
    const got = stationsOf(text).map(({ name, lat, lon, temperature, role }) =>
      ({ name, lat, lon, temperature, role }));
    assert.deepEqual(got, expected, JSON.stringify(text));
  }
  // Each station knows its line, for the messages.
  const lines = stationsOf("name,lat,lon,t,role\n\nA,1,2,3,data\nB,1,2,3,data\n");
  assert.deepEqual(lines.map((s) => [s.line, s.where.replace(/^.*s\.csv/, "")]),
                   [[3, ", line 3"], [4, ", line 4"]]);
});

test("height columns are known by name and unit, in any case", () => {
  const H = "name,lat,lon,t,role";
  const cases = [
    // [the header's other columns, the height column found]
    ["", null],
    [",Elevation", { header: "Elevation", feet: false, leftAlone: [] }],
    [",ALT_M", { header: "ALT_M", feet: false, leftAlone: [] }],
    [",height (m),notes", { header: "height (m)", feet: false, leftAlone: [] }],
    [",z m", { header: "z m", feet: false, leftAlone: [] }],
    [",elev(ft)", { header: "elev(ft)", feet: true, leftAlone: [] }],
    [",altitude ft,elev_ft,Height", { header: "Height", feet: false,
                                      leftAlone: ["altitude ft", "elev_ft"] }],
    // Not heights: another unit, or a longer word.
    [",elev_km,heights,altitude_m2", null],
  ];
  for (const [more, height] of cases) assert.deepEqual(heightOf(H + more), height, more);
});

test("a station twice with the same values is one; other values are refused", () => {
  const [a, b, c] = stationsOf("name,lat,lon,t,role,elev\nA,1,2,3,data,4\nA,1.0,2,3.0,data,4\n" +
                               "A,1,2,3,check,4\n");
  const once = oneEach([a, b, c], "s.csv");
  assert.deepEqual(once, { stations: [a, c],
                           repeats: ["s.csv, line 3: A again, as on line 2; taken once"] });
  const higher = { ...b, height: "5" };
  assert.throws(() => oneEach([a, higher], "s.csv"), (e) => e instanceof RegionError &&
    e.message === "s.csv, lines 2 and 3: A is given twice with different values " +
                  "(height 4 and 5); give it once, or give each its own name");
});

test("faults are refused with their line", () => {
  const H = "name,latitude,longitude,temperature,role\n";
  const cases = [
    // [file text, message after the file's name]
    ["", " is empty"],
    [H + "A,0,12,9;5,data\n", ', line 2: the temperature "9;5" is not a number'],
    [H + "A,0,361,5,data\n", ', line 2: the longitude "361" is not from -180 to 360'],
    [H + "A,0,-181,5,data\n", ', line 2: the longitude "-181" is not from -180 to 360'],
    [H + "A,0,12,5,\n", ', line 2: the role "" is neither data nor check'],
    ["name;latitude;longitude;temperature;role\nA;0;12;1,5e39;data\n",
     ', line 2: the temperature "1,5e39" is not a finite number in single precision, ' +
     "as varmik reads it"],
    [Buffer.from([0x6e, 0xe4, 0x0a]), ", line 1: the text is not UTF-8; save the file as " +
     "UTF-8 (in a spreadsheet: CSV UTF-8)"],
  ];
  for (const [text, message] of cases) assert.equal(refusal(text), message, String(text));
});
