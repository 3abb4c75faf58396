// Internal to varmik: not installed.
//
// Label text of the map script, callable without ending the process.
//
// City names come from the city files and end up between the double quotes of
// a gnuplot "set label" command. Inside such a string gnuplot reads a
// backslash as the start of an escape and runs whatever stands between
// backquotes through the shell, escaped or not. WriteEscapedName is the one
// place that makes a name safe there; DrawMap writes its label lines with
// WriteRecordLabelLine (WriteLabelLine for a record of a name table), and
// tests and fuzz targets drive them directly.
//
// gnuplot's X11, PNG, SVG and PDF terminals read label text as "enhanced"
// markup, where _ ^ { } @ & ~ and the backslash make subscripts, superscripts
// and phantom boxes. A label whose name holds one of them is marked
// "noenhanced", so that it shows the name exactly as it stands.
//
// The plain forms of these routines are in mapscript.cc; the word-at-a-time
// forms in mapscript_fast.cc give the same bytes (mapscript_internal.h).
#ifndef NMS_TEMPERATURE_MAPSCRIPT_H_
#define NMS_TEMPERATURE_MAPSCRIPT_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "common/format.h"
#include "temperature/mapbox.h"

namespace nms::varmik::mapscript {

// TablePass: the first lines of the map script: gnuplot draws no surface but
// the contour lines of "griddat.dat" (B-splines of 7 points a segment, order
// 10, about 8 levels) and writes them as a table.
//   table  in  the name of the file the table is written to ("tempfile" in
//              map.cmd), or null for gnuplot's standard output.
std::string TablePass(const char* table);

// The escaped text of a name is at most this many times as long as the name.
constexpr std::size_t kMaxEscapeGrowth = 4;

// What follows the position of a label whose name holds enhanced-text markup.
constexpr std::string_view kNoEnhanced = " noenhanced";

// WriteEscapedName: writes at `out` the text to put between the double quotes
// of a gnuplot string so that gnuplot shows exactly `name`.
//   out   out  room for kMaxEscapeGrowth * name.size() bytes.
//   name  in   any bytes (a city name: one word, at most 19 characters).
// Each double quote is written \" and each backslash \\ (so the label stays
// one string), each backquote as the octal escape \140 (gnuplot shows a
// backquote and runs no command), and each line end as \n (a line end would
// end the command and let the rest of the name run as commands). All other
// bytes are copied unchanged, so a name without these four characters is
// written as it is. Returns the end of
// what was written. Never fails.
char* WriteEscapedName(char* out, std::string_view name);

// EscapeLabelName: WriteEscapedName's text as a string.
std::string EscapeLabelName(std::string_view name);

// HasTextMarkup: whether `name` holds one of the bytes that gnuplot's
// enhanced text reads as markup: _ ^ { } @ & ~ or the backslash.
//   name  in  any bytes.
bool HasTextMarkup(std::string_view name);

// The longest label line WriteLabelLine writes for a name of `name_length`
// bytes.
constexpr std::size_t LabelLineLimit(std::size_t name_length) {
  return sizeof "set label \"\" at ,\n" + kMaxEscapeGrowth * name_length +
         2 * nms::common::kMaxFixedLength + kNoEnhanced.size();
}

// WriteLabelLine: writes at `out` the map-script line that puts the label
// `name` at (x, y): the text printf's "set label \"%s\" at %.2lf,%.2lf\n"
// gives with the escaped name, x and y; when the name holds enhanced-text
// markup (HasTextMarkup), " noenhanced" stands before the line end.
//   out   out  room for LabelLineLimit(name.size()) bytes.
//   name  in   the name as it is (WriteEscapedName escapes it).
//   x, y  in   the label's position.
// Returns the end of the line (after its line end). Never fails.
char* WriteLabelLine(char* out, std::string_view name, double x, double y);

// The bytes of a record of a name table: a name of at most 19 bytes, its NUL,
// and any bytes after it.
constexpr std::size_t kNameRecordBytes = kNameRecordSize;

// The longest label line WriteRecordLabelLine writes.
constexpr std::size_t kRecordLabelLineLimit = LabelLineLimit(kNameRecordBytes);

// WriteRecordLabelLine: WriteLabelLine(out, name, x, y) for the name that the
// name record `record` holds: the bytes before its first NUL (all
// kNameRecordBytes of a record without one).
//   out     out  room for kRecordLabelLineLimit bytes.
//   record  in   kNameRecordBytes bytes.
//   x, y    in   the label's position.
// Returns the end of the line. Never fails.
char* WriteRecordLabelLine(char* out, const char* record, double x, double y);

}  // namespace nms::varmik::mapscript

#endif  // NMS_TEMPERATURE_MAPSCRIPT_H_
