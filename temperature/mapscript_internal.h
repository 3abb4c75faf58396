// Internal to varmik: not installed.
//
// The two forms of the label routines of mapscript.h: for each routine X,
// XPlain states the behaviour and is the oracle of the tests; XFast reads a
// name eight bytes at a time and must give the same results for every name.
// X itself, the chooser (mapscript.cc), calls the fast form.
#ifndef NMS_TEMPERATURE_MAPSCRIPT_INTERNAL_H_
#define NMS_TEMPERATURE_MAPSCRIPT_INTERNAL_H_

#include <cstring>
#include <string_view>

#include "temperature/mapscript.h"

namespace nms::varmik::mapscript {

// The plain forms, byte by byte: as WriteEscapedName, HasTextMarkup,
// WriteLabelLine and WriteRecordLabelLine.
char* WriteEscapedNamePlain(char* out, std::string_view name);
bool HasTextMarkupPlain(std::string_view name);
char* WriteLabelLinePlain(char* out, std::string_view name, double x, double y);
char* WriteRecordLabelLinePlain(char* out, const char* record, double x, double y);

// The fast forms: the same, eight bytes at a time while no byte of the word
// needs a look (mapscript_fast.cc); WriteLabelLineFast through the other two,
// and WriteRecordLabelLineFast through them only for a name that holds a
// byte other than a letter, a digit, '-', '.', '/' or one from 0x80.
char* WriteEscapedNameFast(char* out, std::string_view name);
bool HasTextMarkupFast(std::string_view name);
char* WriteLabelLineFast(char* out, std::string_view name, double x, double y);
char* WriteRecordLabelLineFast(char* out, const char* record, double x, double y);

// What a label line holds before its name, and the decimals of its position
// ("%.2f").
constexpr std::string_view kLabelHead = "set label \"";
constexpr int kLabelPrecision = 2;

// Writes the rest of a label line after the name: "\" at X,Y", then
// kNoEnhanced when `markup`, then the line end; X and Y by `write_number`
// (a form of nms::common::WriteFixed with two decimals, called as
// write_number(out, value) and returning the end). `out` has room for the
// line's remaining bytes as LabelLineLimit counts them. Returns the end.
template <class WriteNumber>
inline char* WriteLabelTail(char* out, double x, double y, bool markup, WriteNumber write_number) {
  constexpr std::string_view kAt = "\" at ";
  std::memcpy(out, kAt.data(), kAt.size());
  out = write_number(out + kAt.size(), x);
  *out++ = ',';
  out = write_number(out, y);
  // The suffix is stored always (its room is counted) and kept when wanted.
  std::memcpy(out, kNoEnhanced.data(), kNoEnhanced.size());
  out += markup ? kNoEnhanced.size() : 0;
  *out++ = '\n';
  return out;
}

}  // namespace nms::varmik::mapscript

#endif  // NMS_TEMPERATURE_MAPSCRIPT_INTERNAL_H_
