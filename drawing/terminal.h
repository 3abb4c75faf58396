// Internal to the suite: not installed.
//
// The terminal line that starts a picture's gnuplot script, one rule for
// every format: a canvas of width x height pixels at one pixel to the point,
// the text in "Sans" at kFontSize points (text.h), so that the text takes the
// same part of the canvas on every terminal and the sizes of text.h hold.
#ifndef NMS_DRAWING_TERMINAL_H_
#define NMS_DRAWING_TERMINAL_H_

#include <string>

#include "common/picturefile.h"

namespace nms::drawing {

// Where a picture is drawn: a PNG, SVG or PDF picture written on gnuplot's
// standard output, or an X11 window.
enum class Target { kPng, kSvg, kPdf, kWindow };

// TargetOf: the target of a picture file's format: kSvg, kPdf, and kPng for
// kPng and kUnknown.
Target TargetOf(nms::common::PictureFormat format);

// TerminalLine: the "set term" line, with its line end, for a canvas of
// width x height pixels (points on the PDF page):
//   PNG     pngcairo, whose text is set at 96 pixels to the inch: the canvas
//           and the line width are 96/72 as large, so that the picture is
//           the others' at a finer grain;
//   SVG     svg, width x height;
//   PDF     pdfcairo, width/72 x height/72 inches;
//   window  x11, width x height, gnuplot's own font.
std::string TerminalLine(Target target, int width, int height);

}  // namespace nms::drawing

#endif  // NMS_DRAWING_TERMINAL_H_
