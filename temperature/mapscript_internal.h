// Internal to varmik: not installed.
//
// The two forms of the label routines of mapscript.h. The plain forms state
// the behaviour and are the oracle of the tests; the fast forms read a name
// eight bytes at a time and must give the same results for every name.
// kForm in mapscript.cc is the one place that picks a form.
#ifndef NMS_TEMPERATURE_MAPSCRIPT_INTERNAL_H_
#define NMS_TEMPERATURE_MAPSCRIPT_INTERNAL_H_

#include <string_view>

namespace nms::varmik::mapscript {

namespace plain {
// As nms::varmik::mapscript::WriteEscapedName and nms::varmik::mapscript::HasTextMarkup, byte by byte.
char* WriteEscapedName(char* out, std::string_view name);
bool HasTextMarkup(std::string_view name);
}  // namespace plain

namespace fast {
// The same, eight bytes at a time while no byte of the word needs a look.
char* WriteEscapedName(char* out, std::string_view name);
bool HasTextMarkup(std::string_view name);
}  // namespace fast

// Which form the public routines use.
enum class Form { kPlain, kFast };

// WriteLabelLine through the chosen form of its two helpers.
char* WriteLabelLineIn(Form form, char* out, std::string_view name, double x, double y);

}  // namespace nms::varmik::mapscript

#endif  // NMS_TEMPERATURE_MAPSCRIPT_INTERNAL_H_
