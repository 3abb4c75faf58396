// Text sizes (see text.h).
#include "drawing/text.h"

namespace nms::drawing {

std::size_t Characters(std::string_view text) {
  std::size_t n = 0;
  // Continuation bytes have the form 10xxxxxx: C3 A9 counts once, for C3.
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

double TextWidth(std::string_view text, double size) {
  // Four characters at size 10 give 24.8.
  return static_cast<double>(Characters(text)) * kCharWidth * size;
}

}  // namespace nms::drawing
