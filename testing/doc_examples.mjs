// Runs every marked example of the README, docs/*.md and man/*.1 and compares
// the output shown with what the programs print, so that no example goes
// stale. A marker stands on the line before a code block (Markdown: an HTML
// comment before a fenced or indented block; man pages: a roff comment
// before .nf ... .fi):
//
//   <!-- example: DIR [stderr] [status N] [excerpt] [$ COMMAND] -->
//   .\" example: DIR [stderr] [status N] [excerpt] [$ COMMAND]
//
// DIR is a folder of the repository (examples/finland, or "." for the
// root); the example runs in a scratch copy of it (examples/ is always
// copied, and tools/ linked, so that "node tools/region.mjs" works from
// "."). Without "$ COMMAND" in the marker, the block's lines beginning "$ "
// are the commands, each followed by its output; with it, the whole block is
// COMMAND's output. Each command runs through the shell, one after the other
// in the same folder, with the built varmik and dravin and varmik-region
// first on PATH and HOME in the scratch folder (with atlas/node_modules/
// us-atlas, as "npm install --prefix ~/atlas us-atlas" leaves it, for a
// command that names us-atlas); gnuplot is the real one for a command with
// --picture, else a stand-in that draws nothing. The folder
// testing/doc_examples/ holds the stations files of the region tool's
// examples.
//
// So that no example escapes the check, a code block that holds a "$ "
// line and a line of output (Markdown), or an .nf block of a man page's
// EXAMPLE section with a line of output, must be marked.
//
// What is compared: standard output ("stderr": standard error), line for
// line and byte for byte (but for blanks at a line's end, which a document
// cannot show), the whole of it, except that a line "..." stands for one or
// more lines left out; with "excerpt" the lines shown are one
// run of consecutive lines anywhere in the output. The exit status must be
// 0 ("status N": N). Examples that need varmik-region's npm packages are
// skipped, saying so, where those are missing.
//
//   node doc_examples.mjs VARMIK DRAVIN [FILE...]   the files given, or all
//
// Prints one line per example and the differences; exits 1 when any differs.

import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { resolvePackage } from "../tools/region/packages.mjs";

const repo = path.dirname(path.dirname(fileURLToPath(import.meta.url)));
const [varmik, dravin, ...given] = process.argv.slice(2);
if (!varmik || !dravin) {
  console.error("usage: node doc_examples.mjs VARMIK DRAVIN [FILE...]");
  process.exit(2);
}

// The documents, relative to the repository root.
function documents() {
  if (given.length) return given.map((f) => path.relative(repo, path.resolve(f)));
  const inDir = (dir, ext) => fs.readdirSync(path.join(repo, dir)).filter((f) => f.endsWith(ext))
    .sort().map((f) => path.join(dir, f));
  return ["README.md", ...inDir("docs", ".md"), ...inDir("man", ".1")];
}

// The marker's words: { dir, stream, status, excerpt, command }, or throws.
function parseMarker(text, where) {
  const m = /^(\S+)((?:\s+(?:stderr|excerpt|status\s+\d+))*)(?:\s+\$\s+(.+))?$/.exec(text.trim());
  if (!m) throw new Error(`${where}: the marker "${text.trim()}" is not DIR [stderr] [status N] [excerpt] [$ COMMAND]`);
  const words = m[2];
  const status = /status\s+(\d+)/.exec(words);
  return {
    dir: m[1], stream: /stderr/.test(words) ? "stderr" : "stdout",
    status: status ? Number(status[1]) : 0, excerpt: /excerpt/.test(words), command: m[3],
  };
}

// Throws when the unmarked code block LINES holds a "$ " command and output.
function unmarked(lines, where) {
  if (lines.some((l) => l.startsWith("$ ")) && lines.some((l) => l.trim() && !l.startsWith("$ "))) {
    throw new Error(`${where}: an example with output but no marker`);
  }
}

// The marked blocks of a Markdown text: [{ line, marker, lines }].
function markdownExamples(text, file) {
  const src = text.split("\n");
  const found = [];
  for (let i = 0; i < src.length; ++i) {
    const m = /^<!--\s*example:(.*?)-->\s*$/.exec(src[i]);
    if (!m) {
      if (/^```/.test(src[i])) {
        const start = i;
        const block = [];
        for (++i; i < src.length && !/^```/.test(src[i]); ++i) block.push(src[i]);
        unmarked(block, `${file}:${start + 1}`);
      }
      continue;
    }
    const where = `${file}:${i + 1}`;
    const marker = parseMarker(m[1], where);
    let j = i + 1;
    while (j < src.length && src[j].trim() === "") ++j;
    const lines = [];
    if (/^```/.test(src[j] ?? "")) {
      for (++j; j < src.length && !/^```/.test(src[j]); ++j) lines.push(src[j]);
      if (j === src.length) throw new Error(`${where}: the code block does not end`);
    } else if (/^ {4}/.test(src[j] ?? "")) {
      // An indented block ends at a line that is neither indented nor blank
      // followed by more of the block; blank lines at its end are not in it.
      for (; j < src.length && (/^ {4}/.test(src[j]) || src[j].trim() === ""); ++j) {
        lines.push(src[j].slice(4));
      }
      while (lines.length && lines[lines.length - 1].trim() === "") lines.pop();
      --j;
    } else {
      throw new Error(`${where}: no code block after the marker`);
    }
    found.push({ where, marker, lines });
    i = j;
  }
  return found;
}

// One line of roff text inside .nf as man shows it; throws on an escape it
// does not know.
function unroff(line, where) {
  return line.replace(/\\(\(..|.)/g, (all, e) => {
    const known = { "-": "-", "&": "", "e": "\\", "(de": "°", "(aq": "'", "(dq": '"', " ": " " };
    if (!(e in known)) throw new Error(`${where}: the escape ${all} is not known to this check`);
    return known[e];
  });
}

// The marked .nf blocks of a man page: [{ line, marker, lines }].
function manExamples(text, file) {
  const src = text.split("\n");
  const found = [];
  let section = "";
  for (let i = 0; i < src.length; ++i) {
    if (/^\.SH /.test(src[i])) section = src[i];
    const m = /^\.\\"\s*example:(.*)$/.exec(src[i]);
    if (!m) {
      if (src[i] === ".nf" && /^\.SH "?EXAMPLES?"?$/.test(section)) {
        const start = i;
        const block = [];
        for (++i; i < src.length && src[i] !== ".fi"; ++i) block.push(src[i]);
        if (block.some((l) => !l.startsWith("$ "))) {
          throw new Error(`${file}:${start + 1}: an example with output but no marker`);
        }
      }
      continue;
    }
    const where = `${file}:${i + 1}`;
    const marker = parseMarker(m[1], where);
    let j = i + 1;
    if (src[j] === ".PP") ++j;
    if (src[j] !== ".nf") throw new Error(`${where}: no .nf block after the marker`);
    const lines = [];
    for (++j; j < src.length && src[j] !== ".fi"; ++j) {
      if (src[j].startsWith(".")) throw new Error(`${file}:${j + 1}: a request inside the example`);
      lines.push(unroff(src[j], `${file}:${j + 1}`));
    }
    if (j === src.length) throw new Error(`${where}: the .nf block does not end`);
    found.push({ where, marker, lines });
    i = j;
  }
  return found;
}

// The commands of an example and the output shown for each: [{ command, shown }].
function commandsOf(example) {
  if (example.marker.command) return [{ command: example.marker.command, shown: example.lines }];
  const runs = [];
  for (const line of example.lines) {
    if (line.startsWith("$ ")) {
      runs.push({ command: line.slice(2), shown: [] });
    } else if (runs.length && runs[runs.length - 1].continued) {
      runs[runs.length - 1].command += "\n" + line;
    } else if (runs.length) {
      runs[runs.length - 1].shown.push(line.replace(/[ \t]+$/, ""));
    } else {
      throw new Error(`${example.where}: output before the first "$ " line`);
    }
    const last = runs[runs.length - 1];
    last.continued = last.shown.length === 0 && last.command.endsWith("\\");
  }
  if (!runs.length) throw new Error(`${example.where}: no "$ " line and no "$ COMMAND" in the marker`);
  return runs;
}

// Whether OUTPUT (lines) is what SHOWN (lines) shows, by the rules above.
function matches(shown, output, excerpt) {
  const isGap = (l) => l.trim() === "...";
  // at(i, j): shown[i..] matches output[j..] to the end.
  const memo = new Map();
  const at = (i, j) => {
    const key = i * (output.length + 1) + j;
    if (memo.has(key)) return memo.get(key);
    let r;
    if (i === shown.length) r = j === output.length;
    else if (isGap(shown[i])) {
      r = false;
      for (let k = j + 1; k <= output.length && !r; ++k) r = at(i + 1, k);
    } else r = j < output.length && shown[i] === output[j] && at(i + 1, j + 1);
    memo.set(key, r);
    return r;
  };
  if (!excerpt) return at(0, 0);
  for (let start = 0; start + shown.length <= output.length; ++start) {
    if (shown.every((l, k) => l === output[start + k])) return true;
  }
  return false;
}

// TEXT's lines, without the blanks at their ends.
function linesOf(text) {
  const lines = text.split("\n").map((l) => l.replace(/[ \t]+$/, ""));
  if (lines[lines.length - 1] === "") lines.pop();
  return lines;
}

// The scratch folder of one example, made fresh: examples/ copied, tools/
// linked, DIR copied, and the folders of programs for PATH.
function scratch(dir) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "doc-examples-"));
  fs.cpSync(path.join(repo, "examples"), path.join(root, "examples"), { recursive: true });
  fs.symlinkSync(path.join(repo, "tools"), path.join(root, "tools"));
  if (dir !== "." && !dir.startsWith("examples/")) {
    fs.cpSync(path.join(repo, dir), path.join(root, dir), { recursive: true });
  }
  const bin = path.join(root, ".bin");
  fs.mkdirSync(bin);
  fs.symlinkSync(path.resolve(varmik), path.join(bin, "varmik"));
  fs.symlinkSync(path.resolve(dravin), path.join(bin, "dravin"));
  fs.symlinkSync(path.join(repo, "tools", "region.mjs"), path.join(bin, "varmik-region"));
  const noGnuplot = path.join(root, ".no-gnuplot");
  fs.mkdirSync(noGnuplot);
  fs.writeFileSync(path.join(noGnuplot, "gnuplot"), "#!/bin/sh\ncat >/dev/null\nexit 0\n",
                   { mode: 0o755 });
  return { root, cwd: path.join(root, dir), bin, noGnuplot };
}

// The npm cache the region tool looks in, fixed before HOME moves.
const npmCache = process.env.NMS_NPM_CACHE ||
  path.join(process.env.XDG_CACHE_HOME || path.join(os.homedir(), ".cache"), "numsuite-npm");
const regionReady = resolvePackage("d3-geo") && resolvePackage("topojson-client") &&
  resolvePackage("world-atlas/countries-50m.json");

// Runs one example; returns a list of faults (empty: it matches) or a skip reason.
function runExample(example) {
  const runs = commandsOf(example);
  const needsRegion = runs.some((r) => /varmik-region|region\.mjs/.test(r.command));
  if (needsRegion && !regionReady) {
    return { skip: "the npm packages of varmik-region are not installed (scripts/deps.sh)" };
  }
  const usAtlas = resolvePackage("us-atlas/package.json");
  const needsUsAtlas = runs.some((r) => /us-atlas/.test(r.command));
  if (needsUsAtlas && !usAtlas) {
    return { skip: "the npm package us-atlas is not installed (scripts/deps.sh)" };
  }
  const s = scratch(example.marker.dir);
  if (needsUsAtlas) {
    // As "npm install --prefix ~/atlas us-atlas" leaves it.
    fs.mkdirSync(path.join(s.root, "atlas", "node_modules"), { recursive: true });
    fs.symlinkSync(path.dirname(usAtlas), path.join(s.root, "atlas", "node_modules", "us-atlas"));
  }
  const faults = [];
  try {
    for (const [k, r] of runs.entries()) {
      const last = k === runs.length - 1;
      const env = {
        ...process.env, HOME: s.root, NMS_NPM_CACHE: npmCache,
        PATH: [s.bin, ...(/--picture/.test(r.command) ? [] : [s.noGnuplot]),
               process.env.PATH].join(":"),
      };
      delete env.DISPLAY;
      const p = spawnSync("/bin/sh", ["-c", r.command], {
        cwd: s.cwd, env, encoding: "utf8", stdio: ["ignore", "pipe", "pipe"], timeout: 240000,
      });
      const want = last ? example.marker.status : 0;
      if (p.status !== want) {
        faults.push(`$ ${r.command}\n  exit status ${p.status ?? p.signal}, not ${want}` +
                    `\n  standard error:\n${p.stderr}`);
        break;
      }
      const stream = last ? example.marker.stream : "stdout";
      const output = linesOf(p[stream]);
      if (!matches(r.shown, output, example.marker.excerpt)) {
        faults.push(`$ ${r.command}\n  shown:\n${r.shown.map((l) => "    " + l).join("\n")}` +
                    `\n  ${stream} now:\n${output.map((l) => "    " + l).join("\n")}`);
      }
    }
  } finally {
    fs.rmSync(s.root, { recursive: true, force: true });
  }
  return { faults };
}

let failed = 0;
let count = 0;
for (const file of documents()) {
  const text = fs.readFileSync(path.join(repo, file), "utf8");
  let examples;
  try {
    examples = file.endsWith(".md") ? markdownExamples(text, file) : manExamples(text, file);
  } catch (e) {
    console.log(`FAIL ${e.message}`);
    ++failed;
    continue;
  }
  for (const example of examples) {
    ++count;
    let result;
    try {
      result = runExample(example);
    } catch (e) {
      result = { faults: [e.message] };
    }
    if (result.skip) {
      console.log(`skip ${example.where}: ${result.skip}`);
    } else if (result.faults.length) {
      ++failed;
      console.log(`FAIL ${example.where}\n${result.faults.join("\n")}`);
    } else {
      console.log(`ok   ${example.where}`);
    }
  }
}
console.log(`${count} examples, ${failed} not as shown`);
process.exit(failed ? 1 : 0);
