// The files the tool writes: their layout, and writing them all or
// nothing.

import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

import { RegionError } from "./messages.mjs";
import { OUTPUTS, borderFile, cityFile, coordinateDecimals, heightsFile, mapBounds, shellQuote,
         writeOutputs } from "./output.mjs";
import { scratchDir } from "./testing.mjs";

// Map coordinates that are the longitude and latitude themselves.
const flat = { project: (lon, lat) => [lon, lat] };

test("city files: the count, then names padded to one column, two decimals", () => {
  const stations = [
    { name: "Oulu", wlon: 4.005, lat: 11.5, temperature: "2.7" },
    { name: "Jyväskylä", wlon: 0.1, lat: -0.4, temperature: "-12.25" },
  ];
  assert.equal(cityFile(stations, flat),
    "2\n" +
    "Oulu            4.00 11.50   2.7\n" +
    "Jyväskylä       0.10 -0.40 -12.25\n");
  const long = [{ name: "Nineteen_Bytes_Long", wlon: 1, lat: 2, temperature: "5" }];
  assert.equal(cityFile(long, flat), "1\nNineteen_Bytes_Long  1.00  2.00     5\n");
  assert.equal(cityFile([], flat), "0\n");
});

test("x and y get the decimals that keep rounding within 0.1 km, two to four", () => {
  // Rounding to d decimals moves x and y by half a unit of the last each,
  // a station by sqrt(2) times that, times the km per map unit.
  const cases = [[1, 2], [14.14, 2], [14.15, 3], [72.24, 3], [141.42, 3], [141.43, 4],
                 [519, 4], [5000, 4]];
  for (const [kmPerUnit, decimals] of cases) {
    assert.equal(coordinateDecimals(kmPerUnit), decimals, String(kmPerUnit));
  }
  const s = [{ name: "A", wlon: 1.23456, lat: -0.5, temperature: "5" }];
  assert.equal(cityFile(s, flat, 4), "1\nA               1.2346 -0.5000     5\n");
});

test("heights.dat: a station a line, names padded as in the city files", () => {
  assert.equal(heightsFile([{ name: "Oulu", height: "15" },
                            { name: "Nineteen_Bytes_Long", height: "-2.5" }]),
               "Oulu                15\nNineteen_Bytes_Long -2.5\n");
});

test("border files: a vertex a line, three decimals, an empty line after each ring", () => {
  const rings = [[[1, 2], [3.0004, 4.5], [1, 2]], [[5, 6], [7, 8], [5, 6]]];
  assert.equal(borderFile(rings, flat),
    "1.000 2.000\n3.000 4.500\n1.000 2.000\n\n5.000 6.000\n7.000 8.000\n5.000 6.000\n\n");
  assert.equal(borderFile([], flat), "");
  assert.equal(mapBounds(rings, flat), ", x 1.00..7.00, y 2.00..8.00");
  assert.equal(mapBounds([], flat), "");
});

test("the files are written together, no temporary left", async () => {
  const dir = scratchDir();
  const texts = Object.fromEntries(OUTPUTS.map((f) => [f, `${f}\n`]));
  await writeOutputs(dir, texts);
  assert.deepEqual(fs.readdirSync(dir).sort(), [...OUTPUTS].sort());
  for (const f of OUTPUTS) assert.equal(fs.readFileSync(path.join(dir, f), "utf8"), `${f}\n`);
  // A folder in the way of the last: the message says which are new.
  fs.rmSync(path.join(dir, "bordala.dat"));
  fs.mkdirSync(path.join(dir, "bordala.dat"));
  fs.writeFileSync(path.join(dir, "bordala.dat", "x"), "");
  await assert.rejects(writeOutputs(dir, Object.fromEntries(OUTPUTS.map((f) => [f, "new\n"]))),
    (e) => e instanceof RegionError && e.message.startsWith(`cannot write ${dir}/bordala.dat: `) &&
           e.message.endsWith("; initdata.dat, resdata.dat, bordfin.dat are new already"));
  assert.deepEqual(fs.readdirSync(dir).sort(), [...OUTPUTS].sort());
});

test("a replaced file keeps its permission bits; a new one gets the usual", async () => {
  const dir = scratchDir();
  const texts = Object.fromEntries(OUTPUTS.map((f) => [f, `${f}\n`]));
  await writeOutputs(dir, texts);
  const usual = fs.statSync(path.join(dir, OUTPUTS[0])).mode & 0o777;
  const modes = [0o600, 0o640, 0o444];
  OUTPUTS.slice(0, modes.length).forEach((f, i) => fs.chmodSync(path.join(dir, f), modes[i]));
  fs.rmSync(path.join(dir, OUTPUTS[modes.length]));
  await writeOutputs(dir, Object.fromEntries(OUTPUTS.map((f) => [f, "new\n"])));
  OUTPUTS.forEach((f, i) => {
    assert.equal(fs.statSync(path.join(dir, f)).mode & 0o777, modes[i] ?? usual, f);
    assert.equal(fs.readFileSync(path.join(dir, f), "utf8"), "new\n", f);
  });
  assert.equal(process.listenerCount("SIGTERM"), 0);
});

test("words are quoted for a POSIX shell", () => {
  const cases = [["Finland", "'Finland'"], ["O'Gau", "'O'\\''Gau'"], ["a b$c", "'a b$c'"],
                 ["", "''"]];
  for (const [text, quoted] of cases) assert.equal(shellQuote(text), quoted, text);
});

test("words with control characters are quoted so that bash reads back every character", () => {
  const cases = [
    ["new\nline", "$'new\\nline'"],
    ["tab\there", "$'tab\\there'"],
    ["esc\x1b[0m", "$'esc\\x1b[0m'"],
    ["bell\x07'q'\\", "$'bell\\x07\\'q\\'\\\\'"],
    ["c1\u0085", "$'c1\\xc2\\x85'"],
    ["\x7f0a", "$'\\x7f0a'"],
  ];
  for (const [text, quoted] of cases) assert.equal(shellQuote(text), quoted, JSON.stringify(text));
  const texts = [...cases.map(([t]) => t), "O'Gau", "a b$c `x` \"y\"", "é\u2028ü", "-n", ""];
  for (const text of texts) {
    const r = spawnSync("/bin/bash", ["-c", `printf %s ${shellQuote(text)}`], { encoding: "utf8" });
    assert.equal(r.stdout, text, JSON.stringify(text));
  }
});
