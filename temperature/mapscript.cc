// The label routines of the map script, byte by byte, and the choice of form.
#include <cstring>
#include <string>
#include <string_view>

#include "common/format.h"
#include "temperature/mapscript.h"
#include "temperature/mapscript_internal.h"
#include "temperature/runfiles.h"

namespace nms::varmik::mapscript {

namespace {

// The form the public routines use: the word-at-a-time one.
constexpr Form kForm = Form::kFast;

}  // namespace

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
  pass += "unset table\n";
  return pass;
}

namespace plain {

char* WriteEscapedName(char* out, std::string_view name) {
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
        std::memcpy(out, "\\140", 4);
        out += 4;
        break;
      case '\n':
        *out++ = '\\';
        *out++ = 'n';
        break;
      default:
        *out++ = ch;
    }
  }
  return out;
}

bool HasTextMarkup(std::string_view name) {
  return name.find_first_of("_^{}@&~\\") != std::string_view::npos;
}

}  // namespace plain

char* WriteLabelLineIn(Form form, char* out, std::string_view name, double x, double y) {
  constexpr std::string_view kHead = "set label \"";
  constexpr std::string_view kAt = "\" at ";
  const bool fast_form = form == Form::kFast;
  std::memcpy(out, kHead.data(), kHead.size());
  out += kHead.size();
  out = fast_form ? fast::WriteEscapedName(out, name) : plain::WriteEscapedName(out, name);
  std::memcpy(out, kAt.data(), kAt.size());
  out = nms::common::WriteFixed(out + kAt.size(), x, 2);
  *out++ = ',';
  out = nms::common::WriteFixed(out, y, 2);
  if (fast_form ? fast::HasTextMarkup(name) : plain::HasTextMarkup(name)) {
    std::memcpy(out, kNoEnhanced.data(), kNoEnhanced.size());
    out += kNoEnhanced.size();
  }
  *out++ = '\n';
  return out;
}

char* WriteEscapedName(char* out, std::string_view name) {
  return kForm == Form::kFast ? fast::WriteEscapedName(out, name)
                              : plain::WriteEscapedName(out, name);
}

bool HasTextMarkup(std::string_view name) {
  return kForm == Form::kFast ? fast::HasTextMarkup(name) : plain::HasTextMarkup(name);
}

std::string EscapeLabelName(std::string_view name) {
  std::string out(kMaxEscapeGrowth * name.size(), '\0');
  out.resize(static_cast<std::size_t>(WriteEscapedName(out.data(), name) - out.data()));
  return out;
}

char* WriteLabelLine(char* out, std::string_view name, double x, double y) {
  return WriteLabelLineIn(kForm, out, name, x, y);
}

}  // namespace nms::varmik::mapscript
