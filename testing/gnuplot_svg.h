// Internal to the test support: not installed.
//
// Test support: the texts of a picture that gnuplot's SVG terminal wrote,
// read back with their places, colours and anchors.
#ifndef NMS_TESTING_GNUPLOT_SVG_H_
#define NMS_TESTING_GNUPLOT_SVG_H_

#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace nms::test_support::gnuplot_svg {

// The text of an SVG element with the XML entities gnuplot writes read back.
inline std::string Unescaped(std::string t) {
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, ch] : entities) {
    const std::string e = entity;
    for (std::size_t at; (at = t.find(e)) != std::string::npos;) t.replace(at, e.size(), ch);
  }
  return t;
}

// A text of the picture: its reference point in pixels (y down), its colour
// as written, its anchor (start, middle, end) and its text, the markup of its
// <tspan>s removed and the entities read back.
struct Text {
  double x, y;
  std::string fill, anchor, text;
};

// Texts: the texts, in the order drawn; gnuplot draws a boxed text twice
// (box, then text), both kept.
inline std::vector<Text> Texts(const std::string& svg) {
  std::vector<Text> texts;
  const std::regex group(
      "<g transform=\"translate\\(([-0-9.]+),([-0-9.]+)\\)\" stroke=\"none\" fill=\"([^\"]*)\""
      "[^>]*text-anchor=\"(\\w+)\"[^>]*>\\s*<text>(.*?)</text>");
  const std::regex tag("<[^>]*>");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), group); it != std::sregex_iterator();
       ++it) {
    texts.push_back({std::stod((*it)[1]), std::stod((*it)[2]), (*it)[3], (*it)[4],
                     Unescaped(std::regex_replace((*it)[5].str(), tag, ""))});
  }
  return texts;
}

// Whether one of `texts` reads exactly `text`.
inline bool HasText(const std::vector<Text>& texts, const std::string& text) {
  for (const Text& t : texts) {
    if (t.text == text) return true;
  }
  return false;
}

}  // namespace nms::test_support::gnuplot_svg

#endif  // NMS_TESTING_GNUPLOT_SVG_H_
