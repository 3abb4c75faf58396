// Internal to the suite: not installed.
//
// Pieces of a gnuplot script: numbers as text, texts quoted so that gnuplot
// shows them as they are, and data blocks, through which a picture's data
// reach gnuplot in the script itself, so that gnuplot reads no file.
#ifndef NMS_DRAWING_SCRIPT_H_
#define NMS_DRAWING_SCRIPT_H_

#include <string>
#include <string_view>
#include <vector>

namespace nms::drawing {

// Number: printf's text of v in `format` (one double conversion, at most 63
// bytes of text).
std::string Number(double v, const char* format = "%.6g");

// Quoted: `text` as a gnuplot double-quoted string that shows it as it is:
// '"' and '\' escaped by a backslash, '`' as \140 (no command substitution),
// a line end as \n; followed by " noenhanced" when the text holds a byte
// that enhanced text reads as markup (_ ^ { } @ & ~ or '\').
std::string Quoted(std::string_view text);

// DataBlock: "NAME << EOD", the lines of `data` (each ending with a line
// end), "EOD".
std::string DataBlock(std::string_view name, const std::string& data);

// AppendBlock: appends DataBlock(name, data) to `script` and "NAME HOW" to
// the elements of the plot command; an empty block is left out of both, as
// gnuplot warns of a block that holds no points.
void AppendBlock(std::string& script, std::vector<std::string>& plot, std::string_view name,
                 const std::string& data, const std::string& how);

// PlotLine: "plot " and the elements joined by ", ", with its line end; an
// empty line (nothing is plotted) when there is none.
std::string PlotLine(const std::vector<std::string>& elements);

}  // namespace nms::drawing

#endif  // NMS_DRAWING_SCRIPT_H_
