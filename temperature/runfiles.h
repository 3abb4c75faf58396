// Internal to varmik: not installed.
//
// The files of a varmik run, all in the current directory: each name once,
// with what it holds and who reads or writes it. The readers, the writers,
// the map script and the command line's same-file checks take their names
// from this table.
#ifndef NMS_TEMPERATURE_RUNFILES_H_
#define NMS_TEMPERATURE_RUNFILES_H_

#include <string>

namespace nms::varmik::runfiles {

// How a run uses a file.
enum class Use {
  kRead,              // read by the run (the borders by gnuplot as well)
  kWritten,           // written by the run
  kWrittenByGnuplot,  // written by gnuplot on the map script's first pass
};

struct RunFile {
  const char* name;
  const char* role;
  Use use;
};

inline constexpr RunFile kInit = {"initdata.dat", "the data cities", Use::kRead};
inline constexpr RunFile kRes = {"resdata.dat", "the check cities", Use::kRead};
inline constexpr RunFile kBorderFin = {"bordfin.dat", "border lines", Use::kRead};
inline constexpr RunFile kBorderAla = {"bordala.dat", "border lines", Use::kRead};
inline constexpr RunFile kDatCoords = {"datcrd", "x and y of the data cities", Use::kWritten};
inline constexpr RunFile kResCoords = {"rescrd", "x and y of the check cities", Use::kWritten};
inline constexpr RunFile kGrid = {"griddat.dat", "the surface on the grid", Use::kWritten};
inline constexpr RunFile kMapScript = {"map.cmd", "the map script", Use::kWritten};
inline constexpr RunFile kContourTable = {"tempfile", "the contour lines of the grid",
                                          Use::kWrittenByGnuplot};

// Every file of a run, the inputs first. A name checked against all of them
// is reported as the same file as the first that matches.
inline constexpr RunFile kAll[] = {kInit,      kRes,  kBorderFin, kBorderAla,   kDatCoords,
                                   kResCoords, kGrid, kMapScript, kContourTable};

// `file`'s name between double quotes, as a gnuplot script names it.
inline std::string Quoted(const RunFile& file) { return std::string("\"") + file.name + "\""; }

}  // namespace nms::varmik::runfiles

#endif  // NMS_TEMPERATURE_RUNFILES_H_
