// Parsing core of the graticule file (see graticule.h).
#include "temperature/graticule.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace nms::varmik::graticule {
namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && Blank(s.back())) s.remove_suffix(1);
  return s;
}

// Whether `s` is UTF-8 text without control bytes (below 0x20, or 0x7f).
bool PlainUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const unsigned c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7f) return false;
    // The length of the sequence, told from its first byte. 0 marks a byte that cannot start one:
    // a continuation byte, 0xC0 or 0xC1 (overlong forms only), or 0xF5 and above.
    const std::size_t n = c < 0x80                ? 1
                          : c >= 0xC2 && c < 0xE0 ? 2
                          : c >= 0xE0 && c < 0xF0 ? 3
                          : c >= 0xF0 && c < 0xF5 ? 4
                                                  : 0;
    if (n == 0 || i + n > s.size()) return false;
    // The degree sign is C2 B0: the first byte leaves 2, and 2 << 6 | 0x30 gives 0xB0.
    unsigned long code = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (std::size_t k = 1; k < n; ++k) {
      const unsigned b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      code = code << 6 | (b & 0x3F);
    }
    // Refuses a character spelt with more bytes than it needs: E0 80 AF decodes to 0x2F, below
    // 0x800. Two-byte forms need no limit here, since their first byte starts at 0xC2.
    const unsigned long least = n == 3 ? 0x800 : n == 4 ? 0x10000 : 0;
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return false;
    i += n;
  }
  return true;
}

// The two finite numbers of a point line, false when it holds other than
// that.
bool Point(std::string_view line, double& x, double& y) {
  double v[2];
  int found = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && Blank(line[i])) ++i;
    if (i == line.size()) break;
    std::size_t end = i;
    while (end < line.size() && !Blank(line[end])) ++end;
    // Refusing a third token here also keeps v[2] from being written.
    if (found == 2) return false;
    // strtod needs a terminated string, which a view into the line is not.
    const std::string token(line.substr(i, end - i));
    char* stop = nullptr;
    v[found] = std::strtod(token.c_str(), &stop);
    // The whole token must be used up, and "nan" or an overflowing "1e999" is refused as not
    // finite.
    if (stop != token.c_str() + token.size() || !std::isfinite(v[found])) return false;
    ++found;
    i = end;
  }
  if (found != 2) return false;
  x = v[0];
  y = v[1];
  return true;
}

}  // namespace

// Takes one line at a time off the front of text. A header appends an empty run, and point lines
// fill runs.back() while open is true. On a fault the runs read so far stay in the vector, the
// last perhaps unfinished.
Problem ParseGraticule(std::string_view text, std::vector<Run>& runs) {
  runs.clear();
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  bool open = false;  // a header was read and no empty line since
  long long number = 0;
  const auto close = [&] {
    // Must run before the next header is appended and once after the last line, or a run with
    // fewer than two points would stay.
    if (open && runs.back().x.size() < 2) runs.pop_back();
    open = false;
  };
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Blank() does not count '\r', so it has to go before trimming.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view body = Trimmed(line);
    if (body.empty()) {
      close();
      continue;
    }
    if (body.front() == '#') {
      const std::string_view words = Trimmed(body.substr(1));
      const std::size_t space = words.find_first_of(" \t");
      const std::string_view kind = words.substr(0, space);
      // A comment does not end the open run, so points after it still belong to that run.
      if (kind != "meridian" && kind != "parallel") continue;  // a comment
      const std::string_view label =
          space == std::string_view::npos ? std::string_view() : Trimmed(words.substr(space));
      const std::string what = "the " + std::string(kind) + "'s label";
      if (label.empty()) return {number, "a " + std::string(kind) + " without its label"};
      if (label.size() > kMaxLabelBytes) {
        return {number, what + " is longer than " + std::to_string(kMaxLabelBytes) + " bytes"};
      }
      // A tab inside the label counts as a control byte, though one before or after it is trimmed.
      if (!PlainUtf8(label)) {
        return {number, what + " holds a control character or a byte that is not UTF-8"};
      }
      close();
      runs.push_back({kind == "meridian", std::string(label), {}, {}});
      open = true;
      continue;
    }
    double x = 0, y = 0;
    // Checked before the header, so stray text outside a run is reported as a bad point, not as a
    // missing header.
    if (!Point(body, x, y)) return {number, "the point is not two numbers"};
    if (!open) {
      return {number, "a point without its \"# meridian LABEL\" or \"# parallel LABEL\" line"};
    }
    runs.back().x.push_back(x);
    runs.back().y.push_back(y);
  }
  close();
  return {};
}

std::string Describe(const char* file, const Problem& p) {
  return std::string(file) + ", line " + std::to_string(p.line) + ": " + p.fault;
}

}  // namespace nms::varmik::graticule
