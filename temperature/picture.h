// Internal to varmik: not installed.
//
// The map as a picture file: PNG, SVG or PDF, drawn by gnuplot without a
// window and without waiting.
//
// The picture is the map of the window, with what a reader of a printed map
// needs besides: the temperature of each isotherm written on its line, a
// title, a key for the check and data cities, and a tall page for the tall
// map. gnuplot is started without the shell and reads its commands from a
// pipe, so the run writes no file of its own beyond those of a run without a
// picture (and the picture).
#ifndef NMS_TEMPERATURE_PICTURE_H_
#define NMS_TEMPERATURE_PICTURE_H_

#include <string>
#include <string_view>
#include <vector>

#include "kit/nrtypes.h"
#include "temperature/varmik.h"

namespace nms::varmik::picture {

enum class Format { kUnknown, kPng, kSvg, kPdf };

// FormatOf: the format named by the extension of `file`: ".png", ".svg" or
// ".pdf" in any mix of cases; kUnknown for any other name (one without an
// extension, or only an extension, as ".png").
Format FormatOf(std::string_view file);

// QuotedFileName: `file` as a single-quoted gnuplot string that names the
// same file: each single quote doubled, and "./" before a relative name, so
// that a name beginning with '|' (a pipe to a command in "set output") or
// '~' (the home folder) is read as a plain file name. `file` must not hold a
// line end (it would end the command); the caller rejects such names.
std::string QuotedFileName(std::string_view file);

// One isotherm value placed on its line.
struct IsothermLabel {
  std::string value;  // the level as the table writes it, e.g. "-2" or "2.5"
  double x, y;        // a point of the line
};

// IsothermLabels: from the text of a contour table written by gnuplot's
// "set table" (blocks headed "# Contour N, label: VALUE", each line of a
// block "x y level", pieces of one contour separated by an empty line), one
// label per contour, at the middle point (by arc length) of its longest
// piece. A header whose value is not a plain decimal number, and a contour
// without points, give no label. Never fails.
std::vector<IsothermLabel> IsothermLabels(const std::string& table);

// PictureScript: the gnuplot commands that draw the map of "map.cmd" into
// `file` in `format` from the files of the run ("tempfile", the border files,
// "rescrd", "datcrd"), with the city labels of "map.cmd", the isotherm values
// `levels`, a title and a key.
std::string PictureScript(Format format, std::string_view file, int ndat, int nres,
                          const NRVec<double>& xdat, const NRVec<double>& ydat,
                          NameTable datnames, const NRVec<double>& xres,
                          const NRVec<double>& yres, NameTable resnames,
                          const std::vector<IsothermLabel>& levels);

// RunGnuplotScript: starts "gnuplot" from the search path, without the shell,
// with `script` on its standard input, and waits for it to end. Returns its
// exit status, or -1 when it could not be started or did not exit normally.
int RunGnuplotScript(const std::string& script);

}  // namespace nms::varmik::picture

// DrawMapPicture: writes "map.cmd" as DrawMap does, then has gnuplot write the
// contour table "tempfile" (the first pass of "map.cmd") and draw the map into
// `file` (nms::varmik::picture::PictureScript), in place of the window.
//   file                in  the picture's name, with a known extension and
//                           no line end.
//   the others          in  as in DrawMap.
// When "map.cmd" cannot be written: as DrawMap. When gnuplot cannot be
// started, fails, or leaves no contour table: a line naming the picture on
// standard error, exit status 1.
void DrawMapPicture(const char* file, int ndat, int nres, const NRVec<double>& xdat,
                    const NRVec<double>& ydat, NameTable datnames, const NRVec<double>& xres,
                    const NRVec<double>& yres, NameTable resnames);

#endif  // NMS_TEMPERATURE_PICTURE_H_
