// Internal to the suite: not installed.
//
// The size a text takes in a picture. Every picture sets its text in
// gnuplot's "Sans" at kFontSize points on a canvas of one pixel to the point
// (terminal.h scales the PNG's canvas to make it so), so one measure holds on
// every terminal: a character kCharWidth of the font's size wide, a line
// kLineHeight of it high. The width is that of an average letter of a
// sans-serif font with some room, so that boxes err on the large side.
#ifndef NMS_DRAWING_TEXT_H_
#define NMS_DRAWING_TEXT_H_

#include <cstddef>
#include <string_view>

namespace nms::drawing {

constexpr double kFontSize = 10;
constexpr double kCharWidth = 0.62;
constexpr double kLineHeight = 1.25;

// Characters: the number of characters of a UTF-8 text (its bytes less
// continuation bytes).
std::size_t Characters(std::string_view text);

// TextWidth: the width of `text` (UTF-8) at `size` points, in pixels:
// Characters(text) * kCharWidth * size.
double TextWidth(std::string_view text, double size = kFontSize);

// LineHeight: the height of a line at `size` points, in pixels.
constexpr double LineHeight(double size = kFontSize) { return kLineHeight * size; }

}  // namespace nms::drawing

#endif  // NMS_DRAWING_TEXT_H_
