// How the region tool ends a run that cannot go on, and how it shows text
// from files and the command line in its messages.

import path from "node:path";

// The tool's name as it was started (varmik-region when installed), the
// prefix of every message.
export const TOOL = path.basename(process.argv[1] ?? "varmik-region");

// A run that cannot go on: the message (without the tool's name) and the
// exit status, 1 for a fault in the input or in writing, 2 for a wrong
// command line. `usage` says the usage text follows the message.
export class RegionError extends Error {
  constructor(message, status = 1, usage = false) {
    super(message);
    this.status = status;
    this.usage = usage;
  }
}

// Ends the run with status 1 and MESSAGE as its one line on standard
// error: throws a RegionError.
export function fail(message) {
  throw new RegionError(message, 1);
}

// Ends the run with MESSAGE (if any) and the usage on standard error and
// status 2: throws a RegionError.
export function usage(message) {
  throw new RegionError(message ?? "", 2, true);
}

// Text from a file or the command line as it may be shown on a terminal:
// control characters as \xNN, so that none reaches the terminal.
export function shown(text) {
  return String(text).replace(/[\u0000-\u001f\u007f-\u009f]/g,
    (c) => `\\x${c.charCodeAt(0).toString(16).padStart(2, "0")}`);
}

// TEXT as a refusal quotes it: at most 40 characters, then "…", control
// characters as \xNN.
export function excerpt(text) {
  const chars = [...String(text)];
  return shown(chars.length > 40 ? `${chars.slice(0, 40).join("")}…` : text);
}

// The system's reason for a failed file operation, as the C library words
// it ("No space left on device"), from a Node error's code.
export const REASONS = {
  EACCES: "Permission denied", EEXIST: "File exists", EFBIG: "File too large",
  EDQUOT: "Disk quota exceeded", EIO: "Input/output error", EISDIR: "Is a directory",
  ELOOP: "Too many levels of symbolic links", EMFILE: "Too many open files",
  ENAMETOOLONG: "File name too long", ENOENT: "No such file or directory",
  ENOSPC: "No space left on device", ENOTDIR: "Not a directory",
  EPERM: "Operation not permitted", EROFS: "Read-only file system",
  EXDEV: "Invalid cross-device link",
};

// The reason of the Node error E, worded as REASONS words it.
export function reason(e) {
  if (REASONS[e.code]) return REASONS[e.code];
  const m = /^[A-Z]+: ([^,]+)/.exec(e.message ?? "");
  return m ? m[1][0].toUpperCase() + m[1].slice(1) : String(e.message ?? e);
}
