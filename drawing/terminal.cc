// The terminal line of a picture (see terminal.h).
#include "drawing/terminal.h"

#include <cmath>
#include <string>

#include "drawing/script.h"
#include "drawing/text.h"

namespace nms::drawing {

Target TargetOf(nms::common::PictureFormat format) {
  switch (format) {
    case nms::common::PictureFormat::kSvg: return Target::kSvg;
    case nms::common::PictureFormat::kPdf: return Target::kPdf;
    default: return Target::kPng;
  }
}

std::string TerminalLine(Target target, int width, int height) {
  const std::string size = std::to_string(width) + "," + std::to_string(height);
  const std::string font = " font \"Sans," + Number(kFontSize) + "\"";
  switch (target) {
    case Target::kPng: {
      const double k = 96.0 / 72.0;
      // k is 4/3, so 600 x 400 becomes 800 x 533 (533.33 rounded) with a line width of 1.33333;
      // the font stays in points, which the terminal itself scales.
      return "set term pngcairo size " + std::to_string(std::lround(width * k)) + "," +
             std::to_string(std::lround(height * k)) + font + " linewidth " + Number(k) + "\n";
    }
    case Target::kSvg: return "set term svg size " + size + font + "\n";
    case Target::kPdf:
      // At 72 points to the inch, a width of 600 gives 8.33333in.
      return "set term pdfcairo size " + Number(width / 72.0) + "in," + Number(height / 72.0) +
             "in" + font + "\n";
    case Target::kWindow: return "set term x11 size " + size + "\n";
  }
  // Reached only by a value outside the enumerators, since each of them returns above.
  return "";
}

}  // namespace nms::drawing
