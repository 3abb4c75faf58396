// The files the region tool writes, varmik's city and border files, and
// how it writes them: all or nothing, never through a link, never over an
// input.

import fs from "node:fs";
import path from "node:path";

import { REASONS, fail, reason, shown } from "./messages.mjs";

// The files of every run, in the order they are written and reported:
// varmik's four and the graticule.
export const OUTPUTS = ["initdata.dat", "resdata.dat", "bordfin.dat", "bordala.dat",
                        "graticule.dat"];
// The file of the stations' heights, written after the others where the
// stations have heights.
export const HEIGHTS = "heights.dat";
// Names are padded to this width at least, so short names line up.
const NAME_COLUMN = 14;
const TEMPERATURE_COLUMN = 5;

// The farthest, in km, that rounding a station's x and y may move it.
const ROUNDING_KM = 0.1;
// Two decimals at least, as the city files always had; four at most, the
// precision of the single-precision floats varmik reads them into near the
// box's far edge.
const MIN_DECIMALS = 2;
const MAX_DECIMALS = 4;

// The decimals of x and y in the city files at KM_PER_UNIT km per map unit:
// the fewest, from MIN_DECIMALS to MAX_DECIMALS, that keep the rounding of
// both (half a unit of the last decimal each, so that times the square root
// of 2 at most) within ROUNDING_KM.
export function coordinateDecimals(kmPerUnit) {
  let d = MIN_DECIMALS;
  while (d < MAX_DECIMALS && 0.5 * 10 ** -d * Math.SQRT2 * kmPerUnit > ROUNDING_KM) ++d;
  return d;
}

// A city file's text: the count, then one record a line with the name
// padded to a common width, x and y to DECIMALS decimals and the
// temperature as given.
export function cityFile(stations, projection, decimals = MIN_DECIMALS) {
  let width = NAME_COLUMN;
  for (const s of stations) width = Math.max(width, [...s.name].length);
  const lines = [`${stations.length}\n`];
  const column = decimals + 3;
  for (const s of stations) {
    const [x, y] = projection.project(s.wlon, s.lat);
    const pad = " ".repeat(width - [...s.name].length);
    lines.push(`${s.name}${pad} ${x.toFixed(decimals).padStart(column)} ` +
               `${y.toFixed(decimals).padStart(column)} ` +
               `${s.temperature.padStart(TEMPERATURE_COLUMN)}\n`);
  }
  return lines.join("");
}

// heights.dat's text: one station a line, its name padded as in the city
// files and its height in metres as readStations gives it.
export function heightsFile(stations) {
  let width = NAME_COLUMN;
  for (const s of stations) width = Math.max(width, [...s.name].length);
  return stations.map((s) => `${s.name}${" ".repeat(width - [...s.name].length)} ` +
                             `${s.height}\n`).join("");
}

// gnuplot line data: one "x y" line a vertex, an empty line after each ring.
export function borderFile(rings, projection) {
  const lines = [];
  for (const ring of rings) {
    for (const [lon, lat] of ring) {
      const [x, y] = projection.project(lon, lat);
      lines.push(`${x.toFixed(3)} ${y.toFixed(3)}\n`);
    }
    lines.push("\n");
  }
  return lines.join("");
}

// The map extent of RINGS as the report states it, "" for no ring.
export function mapBounds(rings, projection) {
  if (rings.length === 0) return "";
  let [x0, y0, x1, y1] = [Infinity, Infinity, -Infinity, -Infinity];
  for (const ring of rings) {
    for (const [lon, lat] of ring) {
      const [x, y] = projection.project(lon, lat);
      x0 = Math.min(x0, x); y0 = Math.min(y0, y);
      x1 = Math.max(x1, x); y1 = Math.max(y1, y);
    }
  }
  return `, x ${x0.toFixed(2)}..${x1.toFixed(2)}, y ${y0.toFixed(2)}..${y1.toFixed(2)}`;
}

// The folder the files go to, made when missing; anything that cannot be
// a folder ends the run.
export function prepareFolder(outDir) {
  if (outDir === "") fail('the output folder "" is no folder name; give "." for the current one');
  let st = null;
  try {
    st = fs.lstatSync(outDir);
  } catch (e) {
    if (e.code !== "ENOENT") fail(`cannot use the output folder ${shown(outDir)}: ${reason(e)}`);
  }
  if (st && st.isSymbolicLink()) {
    try {
      st = fs.statSync(outDir);
    } catch (e) {
      fail(`the output folder ${shown(outDir)} is a link to nothing usable: ${reason(e)}`);
    }
  }
  if (st && !st.isDirectory()) fail(`the output folder ${shown(outDir)} is not a folder`);
  if (!st) {
    try {
      fs.mkdirSync(outDir, { recursive: true });
    } catch (e) {
      fail(`cannot make the output folder ${shown(outDir)}: ${reason(e)}`);
    }
  }
}

// Refuses, before anything is written, an output name of NAMES (by
// default the four) in OUTDIR that is the same file as one of INPUTS
// (itself, by a link or a hard link) or is a folder.
export function checkOutputs(outDir, inputs, names = OUTPUTS) {
  const ids = [];
  for (const file of inputs) {
    const st = fs.statSync(file);
    ids.push({ file, dev: st.dev, ino: st.ino });
  }
  for (const name of names) {
    const target = path.join(outDir, name);
    let st;
    try {
      st = fs.statSync(target);
    } catch {
      continue;  // missing, or a link to nothing: replaced by the new file
    }
    const same = ids.find((id) => id.dev === st.dev && id.ino === st.ino);
    if (same) {
      fail(`${shown(target)} is the same file as the input ${shown(same.file)}; ` +
           "give another output folder");
    }
    if (st.isDirectory() && !fs.lstatSync(target).isSymbolicLink()) {
      fail(`cannot write ${shown(target)}: ${REASONS.EISDIR}`);
    }
  }
}

// The signals that end a run while it writes its files: the temporary
// files are removed first, then the run ends by the same signal.
const ENDING_SIGNALS = ["SIGTERM", "SIGINT", "SIGHUP"];
// For the tests of those signals only: the milliseconds the writer waits
// after each temporary file is complete, so that a test can send a signal
// while the files are being written. Unset, as in every ordinary run, the
// writer does not wait; it never waits longer than PAUSE_LIMIT_MS.
const PAUSE_VARIABLE = "NMS_REGION_TEST_WRITE_PAUSE_MS";
const PAUSE_LIMIT_MS = 60000;

// Lets the event loop run, so that a signal that came meanwhile is handled.
const nextTurn = (ms) => new Promise((resolve) => (ms > 0 ? setTimeout(resolve, ms)
                                                          : setImmediate(resolve)));

// The permission bits a new file at TARGET gets: those of the regular file
// there now, or null (the usual ones) where there is none, or a link.
function keptMode(target) {
  try {
    const st = fs.lstatSync(target);
    return st.isFile() ? st.mode & 0o777 : null;
  } catch {
    return null;
  }
}

// Writes the files of TEXTS (file name to text, in the order written):
// each to a temporary name in OUTDIR, every write checked, and all renamed
// over their names only when all are complete. A link at a name is
// replaced, not written through; a file that is replaced keeps its
// permission bits. A failure removes the temporary
// files, so the older set stays whole, and ends the run; so does SIGTERM,
// SIGINT or SIGHUP while the files are written, and the run then ends by
// that signal. Returns when all are renamed.
export async function writeOutputs(outDir, texts) {
  const names = Object.keys(texts);
  const temps = [];
  const cleanUp = () => {
    for (const t of temps) {
      try { fs.unlinkSync(t); } catch { /* already gone */ }
    }
  };
  const onSignal = (signal) => {
    cleanUp();
    stopHandling();
    process.kill(process.pid, signal);
  };
  const stopHandling = () => {
    for (const s of ENDING_SIGNALS) process.removeListener(s, onSignal);
  };
  for (const s of ENDING_SIGNALS) process.on(s, onSignal);
  const pause = Math.min(PAUSE_LIMIT_MS, Math.max(0, Number(process.env[PAUSE_VARIABLE]) || 0));
  try {
    for (const name of names) {
      const target = path.join(outDir, name);
      const mode = keptMode(target);
      let temp = null;
      let fd = null;
      try {
        for (let attempt = 0; fd === null; ++attempt) {
          temp = path.join(outDir, `.${name}.${process.pid}.${attempt}`);
          try {
            fd = fs.openSync(temp, "wx", mode === null ? 0o666 : 0o600);
          } catch (e) {
            if (e.code !== "EEXIST" || attempt > 100) throw e;
          }
        }
        temps.push(temp);
        fs.writeFileSync(fd, texts[name]);
        if (mode !== null) fs.fchmodSync(fd, mode);
        fs.fsyncSync(fd);
        const closing = fd;
        fd = null;
        fs.closeSync(closing);
      } catch (e) {
        if (fd !== null) {
          try { fs.closeSync(fd); } catch { /* the write's error is the one told */ }
        }
        cleanUp();
        fail(`cannot write ${shown(target)}: ${reason(e)}; the older files are left as they were`);
      }
      // Between two files, and only there, a signal is handled: every
      // temporary file is then closed and listed.
      await nextTurn(pause);
    }
    // The renames are not interrupted: a signal during them is handled once
    // all are done.
    names.forEach((name, i) => {
      try {
        fs.renameSync(temps[i], path.join(outDir, name));
      } catch (e) {
        cleanUp();
        fail(`cannot write ${shown(path.join(outDir, name))}: ${reason(e)}` +
             (i > 0 ? `; ${names.slice(0, i).join(", ")} are new already` : ""));
      }
    });
    temps.length = 0;
    await nextTurn(0);
  } finally {
    stopHandling();
  }
}

// Control characters, which a shell cannot be given inside single quotes.
const CONTROL = /[\u0000-\u001f\u007f-\u009f]/;
// The escapes $'...' knows by a letter; the others are written \xNN.
const NAMED_ESCAPES = { "\n": "\\n", "\t": "\\t", "\r": "\\r" };

// TEXT quoted for a shell so that the shell reads back every character:
// in single quotes, each single quote written as '\''; a text that holds a
// control character as one $'...' word (bash, ksh, zsh and POSIX.1-2024
// sh), the control characters as escapes of their UTF-8 bytes, a
// backslash and a single quote after a backslash.
export function shellQuote(text) {
  if (!CONTROL.test(text)) return `'${text.replace(/'/g, "'\\''")}'`;
  let out = "";
  for (const c of text) {
    if (c === "\\" || c === "'") {
      out += `\\${c}`;
    } else if (NAMED_ESCAPES[c]) {
      out += NAMED_ESCAPES[c];
    } else if (CONTROL.test(c)) {
      for (const b of Buffer.from(c, "utf8")) out += `\\x${b.toString(16).padStart(2, "0")}`;
    } else {
      out += c;
    }
  }
  return `$'${out}'`;
}

// TEXT without its control characters, as a title is shown.
export function withoutControls(text) {
  return text.replace(new RegExp(CONTROL.source, "g"), "");
}
