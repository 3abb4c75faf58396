// Internal to varmik: not installed.
//
// The two forms of the label routines of mapscript.h: X, the plain form,
// states the behaviour and is the oracle of the tests; XFast reads a name
// eight bytes at a time and must give the same results for every name. The
// public routines of mapscript.cc call the fast forms.
#ifndef NMS_TEMPERATURE_MAPSCRIPT_INTERNAL_H_
#define NMS_TEMPERATURE_MAPSCRIPT_INTERNAL_H_

#include <string_view>

namespace nms::varmik::mapscript::label {

// The plain forms, byte by byte: as nms::varmik::mapscript::WriteEscapedName,
// nms::varmik::mapscript::HasTextMarkup and nms::varmik::mapscript::WriteLabelLine.
char* WriteEscapedName(char* out, std::string_view name);
bool HasTextMarkup(std::string_view name);
char* WriteLabelLine(char* out, std::string_view name, double x, double y);

// The fast forms: the same, eight bytes at a time while no byte of the word
// needs a look (mapscript_fast.cc); WriteLabelLineFast through the other two.
char* WriteEscapedNameFast(char* out, std::string_view name);
bool HasTextMarkupFast(std::string_view name);
char* WriteLabelLineFast(char* out, std::string_view name, double x, double y);

}  // namespace nms::varmik::mapscript::label

#endif  // NMS_TEMPERATURE_MAPSCRIPT_INTERNAL_H_
