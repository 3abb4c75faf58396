// Finding a region in an outline file by the name a user gives: case,
// accents and the usual other names aside, with the nearest names when
// none matches.

import { TOOL, fail, shown } from "./messages.mjs";

// A name as matching compares it: accents off, lower case, blanks single.
export function comparable(name) {
  return name.normalize("NFD").replace(/\p{M}/gu, "").toLowerCase().replace(/\s+/g, " ").trim();
}

// Other names people use for Natural Earth's countries, by comparable form:
// a Map, so that no name a user gives can reach an object's own keys.
const OTHER_NAMES = new Map(Object.entries({
  "usa": "United States of America", "us": "United States of America",
  "united states": "United States of America", "america": "United States of America",
  "uk": "United Kingdom", "great britain": "United Kingdom", "britain": "United Kingdom",
  "czech republic": "Czechia", "ivory coast": "Côte d'Ivoire", "cote divoire": "Côte d'Ivoire",
  "burma": "Myanmar", "holland": "Netherlands", "the netherlands": "Netherlands",
  "russian federation": "Russia", "korea": "South Korea", "republic of korea": "South Korea",
  "swaziland": "eSwatini", "eswatini": "eSwatini", "macedonia": "North Macedonia",
  "east timor": "Timor-Leste", "bosnia": "Bosnia and Herz.",
  "bosnia and herzegovina": "Bosnia and Herz.", "drc": "Dem. Rep. Congo",
  "dr congo": "Dem. Rep. Congo", "democratic republic of the congo": "Dem. Rep. Congo",
  "republic of the congo": "Congo", "central african republic": "Central African Rep.",
  "dominican republic": "Dominican Rep.", "south sudan": "S. Sudan",
  "equatorial guinea": "Eq. Guinea", "solomon islands": "Solomon Is.",
  "falkland islands": "Falkland Is.", "western sahara": "W. Sahara", "uae": "United Arab Emirates",
  "vatican city": "Vatican", "cape verde": "Cabo Verde", "turkiye": "Turkey",
}));

// The edit distance (insertions, deletions, substitutions) of a and b.
function editDistance(a, b) {
  let row = Array.from({ length: b.length + 1 }, (_, j) => j);
  for (let i = 1; i <= a.length; ++i) {
    const next = [i];
    for (let j = 1; j <= b.length; ++j) {
      next[j] = Math.min(row[j] + 1, next[j - 1] + 1, row[j - 1] + (a[i - 1] === b[j - 1] ? 0 : 1));
    }
    row = next;
  }
  return row[b.length];
}

// The regions named NAME (case and accents aside, or by another common
// name), from one object: where several objects have it (a county and a
// state of one name), the one of fewest regions, the coarsest division.
// A miss ends the run suggesting the nearest names.
export function findRegion(regions, name, file) {
  const wanted = comparable(name);
  const byName = (n) => regions.filter((r) => r.name !== null && comparable(r.name) === n);
  let found = byName(wanted);
  const other = OTHER_NAMES.get(wanted.replace(/[.']/g, ""));
  if (found.length === 0 && other !== undefined) found = byName(comparable(other));
  if (found.length > 0) {
    const sizes = new Map();
    for (const r of regions) sizes.set(r.object, (sizes.get(r.object) ?? 0) + 1);
    const object = found.map((r) => r.object)
      .reduce((best, o) => (sizes.get(o) < sizes.get(best) ? o : best));
    const chosen = found.filter((r) => r.object === object);
    return { name: chosen[0].name, polygons: chosen.flatMap((r) => r.polygons) };
  }
  const names = [...new Set(regions.map((r) => r.name).filter((n) => n !== null))];
  const scored = names.map((n) => {
    const c = comparable(n);
    const near = c.includes(wanted) || wanted.includes(c);
    return { n, d: near && wanted.length >= 3 ? 0 : editDistance(wanted, c) };
  });
  const limit = Math.max(2, Math.floor(wanted.length / 3));
  const near = scored.filter((s) => s.d <= limit).sort((a, b) => a.d - b.d || (a.n < b.n ? -1 : 1))
    .slice(0, 3);
  const suggestions = near.map((s) => `"${shown(s.n)}"`).join(", ");
  fail(`no region named "${shown(name)}" in ${shown(file)}` +
       (near.length > 0 ? ` (did you mean ${suggestions}?)` : "") +
       `; ${TOOL} --list prints the names`);
}
