// Parsing core of the heights file.
#include "temperature/heights.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace nms::varmik::heights {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// With '\r' among the blanks, a line ending in "\r\n" needs no treatment of its own.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The next blank-separated token of `line` from `pos` on (empty at its end).
std::string_view NextToken(std::string_view line, std::size_t& pos) {
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  const std::size_t start = pos;
  while (pos < line.size() && !IsBlank(line[pos])) ++pos;
  // pos is left just past the token, so repeated calls walk the line; at its end they return an
  // empty view.
  return line.substr(start, pos - start);
}

// A height in metres: a decimal number (an optional sign, digits, a point,
// an exponent), finite and from kLowestMetres to kHighestMetres.
bool ParseMetres(std::string_view token, double& metres) {
  std::string_view digits = token;
  // from_chars accepts a minus sign but no plus, so a plus is taken off here, and "+-5" must then
  // be refused by hand.
  const bool plus = !digits.empty() && digits.front() == '+';
  if (plus) digits.remove_prefix(1);
  if (digits.empty() || (plus && digits.front() == '-')) return false;
  const char* end = digits.data() + digits.size();
  const std::from_chars_result r =
      std::from_chars(digits.data(), end, metres, std::chars_format::general);
  // A number followed by anything else, as in "12m", leaves r.ptr short of the end and is refused.
  if (r.ec != std::errc() || r.ptr != end) return false;
  return std::isfinite(metres) && metres >= kLowestMetres && metres <= kHighestMetres;
}

std::string Metres(double m) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g m", m);
  return text;
}

// What is known of one wanted name: its height and the line that gave it
// (0: none yet).
struct Found {
  double metres = 0;
  long long line = 0;
};

}  // namespace

// Works in two passes: the text is read once to fill wanted, then the sets are walked in order to
// copy the heights out. A fault in the first pass returns before metres is touched. Missing names
// are found in the second, which leaves 0 in their places.
Problem FindHeights(std::string_view text, const std::vector<CityNames>& sets,
                    std::vector<std::vector<double>>& metres) {
  // The keys are views, so the names in sets must stay in place while the map is used. A name
  // found in several sets shares one entry.
  std::unordered_map<std::string_view, Found> wanted;
  for (const CityNames& s : sets) {
    for (int i = 0; i < s.n; ++i) wanted.emplace(std::string_view(s.names[i]), Found());
  }
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.remove_prefix(kByteOrderMark.size());
  }
  Problem p;
  long long number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t stop = text.find('\n', start);
    if (stop == std::string_view::npos) stop = text.size();
    const std::string_view line = text.substr(start, stop - start);
    start = stop + 1;
    ++number;
    std::size_t pos = 0;
    const std::string_view name = NextToken(line, pos);
    if (name.empty() || name.front() == '#') continue;
    const auto it = wanted.find(name);
    // Names nobody asked for are skipped before their other fields are read, so a malformed height
    // there is no fault.
    if (it == wanted.end()) continue;
    // Set ahead of the checks so that each fault returned below carries its line and name.
    p.line = number;
    p.name = std::string(name);
    const std::string_view height = NextToken(line, pos);
    if (height.empty()) {
      p.fault = Fault::kNoHeight;
      return p;
    }
    if (!NextToken(line, pos).empty()) {
      p.fault = Fault::kExtraField;
      return p;
    }
    double m = 0;
    if (!ParseMetres(height, m)) {
      p.fault = Fault::kBadHeight;
      return p;
    }
    Found& found = it->second;
    // Repeating a height is accepted when the values are equal, as with 100 and 1e2. Only a
    // different value is a fault, reported with the line that gave the first.
    if (found.line != 0 && found.metres != m) {
      p.fault = Fault::kTwoHeights;
      p.metres = m;
      p.first_metres = found.metres;
      p.first_line = found.line;
      return p;
    }
    if (found.line == 0) found = {m, number};
  }
  // Drops the line and name left by the last wanted line, which would otherwise go out with a
  // sound result.
  p = Problem();
  metres.assign(sets.size(), {});
  for (std::size_t s = 0; s < sets.size(); ++s) {
    metres[s].resize(sets[s].n > 0 ? sets[s].n : 0);
    for (int i = 0; i < sets[s].n; ++i) {
      // The lookup cannot fail: the first loop entered each of these names.
      const Found& found = wanted.find(std::string_view(sets[s].names[i]))->second;
      metres[s][i] = found.metres;
      if (found.line != 0) continue;
      // The first missing record fills p and later ones only add to more, so three missing give
      // one name and more = 2. A name missing from two sets counts twice.
      if (p.ok()) {
        p.fault = Fault::kMissing;
        p.name = sets[s].names[i];
        p.set = static_cast<int>(s);
        p.record = i + 1;
      } else {
        ++p.more;
      }
    }
  }
  return p;
}

std::string Describe(const char* file, const std::vector<CityNames>& sets, const Problem& p) {
  const std::string where = std::string(file) + ", line " + std::to_string(p.line) + ": ";
  switch (p.fault) {
    case Fault::kNone: return std::string(file) + ": no fault";
    case Fault::kNoHeight: return where + p.name + " has no height";
    case Fault::kExtraField: return where + p.name + ": more than a name and a height";
    case Fault::kBadHeight:
      // The casts print the limits without the six decimals to_string gives a double.
      return where + "the height of " + p.name + " is not a number of metres from " +
             std::to_string(static_cast<int>(kLowestMetres)) + " to " +
             std::to_string(static_cast<int>(kHighestMetres));
    case Fault::kTwoHeights:
      return where + p.name + " is given a second height, " + Metres(p.metres) + " (line " +
             std::to_string(p.first_line) + ": " + Metres(p.first_metres) + ")";
    case Fault::kMissing: {
      // p.set is an index, so sets must be the list that was given to FindHeights.
      std::string line = std::string(file) + ": no height for " + p.name + " (" + sets[p.set].file +
                         ", record " + std::to_string(p.record) + ")";
      if (p.more > 0) {
        line += " and " + std::to_string(p.more) + (p.more == 1 ? " more city" : " more cities");
      }
      return line;
    }
  }
  return where;
}

}  // namespace nms::varmik::heights
