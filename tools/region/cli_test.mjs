// The command line: what each form of it asks for, and every wrong one
// refused with status 2 and the usage.

import { test } from "node:test";
import assert from "node:assert/strict";

import { parseArguments } from "./cli.mjs";
import { RegionError } from "./messages.mjs";

test("options and arguments are read as given", () => {
  const cases = [
    // [arguments, what the run is asked for]
    [["Finland", "s.csv"], { positional: ["Finland", "s.csv"] }],
    [["--atlas", "a.json", "--second", "Åland", "Finland", "s.csv", "out"],
     { outline: "a.json", second: "Åland", positional: ["Finland", "s.csv", "out"] }],
    [["--all-pieces", "Norway", "s.csv"], { allPieces: true, positional: ["Norway", "s.csv"] }],
    [["--list", "--outline", "a.json"], { list: true, outline: "a.json" }],
    [["--", "--odd", "-", "out"], { positional: ["--odd", "-", "out"] }],
    [["--help", "--bogus"], { action: "help" }],
    [["-h"], { action: "help" }],
    [["A", "b.csv", "--version"], { action: "version", positional: ["A", "b.csv"] }],
  ];
  for (const [argv, expected] of cases) {
    const o = parseArguments(argv);
    const want = { action: "run", outline: null, second: null, allPieces: false, list: false,
                   positional: [], ...expected };
    assert.deepEqual(o, want, argv.join(" "));
  }
});

test("a wrong command line is a usage error", () => {
  const cases = [
    // [arguments, the message before the usage ("" for the usage alone)]
    [["Tallland"], ""],
    [["a", "b", "c", "d"], ""],
    [["--list", "Tallland"], ""],
    [["--outline"], "--outline needs a value"],
    [["--second", "A", "--second", "B", "C", "d"], "--second given twice"],
    [["--outline", "a", "--atlas", "b", "C", "d"], "--outline given twice"],
    [["--bogus", "A", "b.csv"], "unknown option --bogus"],
    [["--\x1b[2J", "A", "b.csv"], "unknown option --\\x1b[2J"],
    [["--", "A", "b", "c", "d"], "too many arguments"],
    [["--help=no"], "unknown option --help=no"],
  ];
  for (const [argv, message] of cases) {
    assert.throws(() => parseArguments(argv),
      (e) => e instanceof RegionError && e.status === 2 && e.usage && e.message === message,
      JSON.stringify(argv));
  }
});
