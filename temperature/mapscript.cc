// The map script's table pass, the plain forms of its label routines (byte by
// byte), and the public label routines, which use the fast forms.
#include <cstring>
#include <string>
#include <string_view>

#include "common/format.h"
#include "temperature/mapscript.h"
#include "temperature/mapscript_internal.h"
#include "temperature/runfiles.h"

namespace nms::varmik::mapscript {

// The settings come before splot because gnuplot applies them only to plots that follow.
std::string TablePass(const char* table) {
  std::string pass =
      "set nosurface\n"
      "set contour\n"
      "set cntrparam bspline\n"
      "set cntrparam points 7\n"
      "set cntrparam order 10\n"
      "set cntrparam levels auto 8\n"
      "set clabel\n";
  pass += table ? "set table \"" + std::string(table) + "\"\n" : std::string("set table\n");
  pass += "splot " + runfiles::Quoted(runfiles::kGrid) + "\n";
  // Ends table mode; without it, later plots in the same script would also be written as table
  // text.
  pass += "unset table\n";
  return pass;
}

char* WriteEscapedNamePlain(char* out, std::string_view name) {
  for (const char ch : name) {
    switch (ch) {
      case '"':
        *out++ = '\\';
        *out++ = '"';
        break;
      case '\\':
        *out++ = '\\';
        *out++ = '\\';
        break;
      case '`':
        // Copies four characters without the literal's NUL. All three octal digits are written, so
        // a digit next in the name stays separate: `7 becomes \1407.
        std::memcpy(out, "\\140", 4);
        out += 4;
        break;
      case '\n':
        *out++ = '\\';
        *out++ = 'n';
        break;
      default: *out++ = ch;
    }
  }
  return out;
}

bool HasTextMarkupPlain(std::string_view name) {
  return name.find_first_of("_^{}@&~\\") != std::string_view::npos;
}

char* WriteLabelLinePlain(char* out, std::string_view name, double x, double y) {
  std::memcpy(out, kLabelHead.data(), kLabelHead.size());
  out = WriteEscapedNamePlain(out + kLabelHead.size(), name);
  // Markup is tested on the raw name, since the backslash that escapes a double quote would
  // otherwise count as markup.
  return WriteLabelTail(out, x, y, HasTextMarkupPlain(name), [](char* at, double value) {
    return nms::common::WriteFixed(at, value, kLabelPrecision);
  });
}

char* WriteRecordLabelLinePlain(char* out, const char* record, double x, double y) {
  // strnlen stops after 20 bytes, so a record without a NUL is not read past its end.
  return WriteLabelLinePlain(out, std::string_view(record, strnlen(record, kNameRecordBytes)), x,
                             y);
}

char* WriteEscapedName(char* out, std::string_view name) { return WriteEscapedNameFast(out, name); }

bool HasTextMarkup(std::string_view name) { return HasTextMarkupFast(name); }

std::string EscapeLabelName(std::string_view name) {
  // Allocates for the worst case, then cuts to the written length: a"b gets 12 bytes and keeps 4.
  std::string out(kMaxEscapeGrowth * name.size(), '\0');
  out.resize(static_cast<std::size_t>(WriteEscapedName(out.data(), name) - out.data()));
  return out;
}

char* WriteLabelLine(char* out, std::string_view name, double x, double y) {
  return WriteLabelLineFast(out, name, x, y);
}

// All 20 record bytes must be readable however short the name, and `out` needs its full room: the
// fast form loads the whole record and may store all 20 bytes before stepping back to the name's
// length.
char* WriteRecordLabelLine(char* out, const char* record, double x, double y) {
  return WriteRecordLabelLineFast(out, record, x, y);
}

}  // namespace nms::varmik::mapscript
