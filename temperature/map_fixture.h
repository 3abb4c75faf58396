// Internal to varmik: not installed.
//
// Test support for the result-table and map tests: small city files, border
// files and varmik runs in a scratch directory.
#ifndef NMS_TEMPERATURE_MAP_FIXTURE_H_
#define NMS_TEMPERATURE_MAP_FIXTURE_H_

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "kit/nrtypes.h"
#include "testing/child.h"

namespace nms::varmik::map_fixture {

constexpr const char* kVarmik = NMS_BINARY_DIR "/temperature/varmik";

// Lines of the grid file: 166 blocks of 91 point lines and one empty line.
constexpr int kGridBlocks = 166;
constexpr int kGridColumns = 91;
constexpr int kGridLines = kGridBlocks * (kGridColumns + 1);

inline NRVec<double> Vec(const std::vector<double>& v) {
  return NRVec<double>(v.data(), static_cast<int>(v.size()));
}

struct City {
  std::string name, x, y, t;
};

// A city file: the count, then one record a line.
inline std::string CityFile(const std::vector<City>& cities) {
  std::string text = std::to_string(cities.size()) + "\n";
  for (const City& c : cities) text += c.name + " " + c.x + " " + c.y + " " + c.t + "\n";
  return text;
}

// Data cities whose temperatures lie exactly on the surface
//   T = 0.5 x^2 - 0.25 y^2 + 0.25 x y + x - 0.5 y + 2
// (integer coordinates, so every value is exact in single precision), in
// general position: the fit gives that surface back up to rounding.
inline std::vector<City> ExactDataCities() {
  return {{"Bravo", "1", "1", "3"},  {"Charlie", "2", "5", "-0.25"},  {"Delta", "4", "3", "13.25"},
          {"Echo", "6", "8", "18"},  {"Foxtrot", "3", "12", "-23.5"}, {"Golf", "7", "14", "2"},
          {"Hotel", "5", "2", "20"}, {"India", "8", "10", "32"}};
}

// Check cities for that surface. Estimates: Alpha -4.609375, Minus -3.25,
// the 19-character name 12.
inline std::vector<City> ExactCheckCities() {
  return {{"Alpha", "2.5", "7.25", "-3.0"},
          {"Minus", "-1.5", "3", "-3.5"},
          {"Abcdefghijklmnopqrs", "4", "4", "11.5"}};
}

// Writes the two city files and two small border files into `dir`.
inline void WriteCities(const nms::test_support::ScratchDir& dir, const std::vector<City>& data,
                        const std::vector<City>& check) {
  dir.Write("initdata.dat", CityFile(data));
  dir.Write("resdata.dat", CityFile(check));
  dir.Write("bordfin.dat", "1 1\n8 1\n8 15\n1 15\n1 1\n\n");
  dir.Write("bordala.dat", "0.2 0.2\n0.8 0.2\n0.8 0.8\n0.2 0.2\n\n");
}

// Copies the four input files of examples/NAME (the bundled samples) into
// `dir`.
inline void CopyExample(const nms::test_support::ScratchDir& dir, const std::string& name) {
  for (const char* f : {"initdata.dat", "resdata.dat", "bordfin.dat", "bordala.dat"}) {
    dir.Write(f, nms::test_support::ReadFile(std::string(NMS_SOURCE_DIR) + "/examples/" + name +
                                             "/" + f));
  }
}

// An environment for a varmik run: a search path (usually without gnuplot or
// with a stand-in first), HOME in the scratch directory so no personal
// gnuplot start-up file is read, and no X display.
inline std::map<std::string, std::string> RunEnv(const nms::test_support::ScratchDir& dir,
                                                 const std::string& path) {
  return {{"PATH", path}, {"HOME", dir.path()}, {"DISPLAY", ""}};
}

// varmik with `args` in `dir`, in RunEnv(dir, path).
inline nms::test_support::ChildResult RunVarmikWith(const nms::test_support::ScratchDir& dir,
                                                    const std::vector<std::string>& args,
                                                    const std::string& path) {
  return nms::test_support::RunProgram(kVarmik, args, dir.path(), RunEnv(dir, path));
}

inline nms::test_support::ChildResult RunVarmikIn(const nms::test_support::ScratchDir& dir,
                                                  const std::map<std::string, std::string>& env,
                                                  const std::string& input = "") {
  return nms::test_support::RunProgram(kVarmik, {}, dir.path(), env, input);
}

// The part of varmik's standard output from the result table on (the empty
// line before its header included); empty when there is none.
inline std::string TablePart(const std::string& out) {
  const std::size_t at = out.find("\nCity name");
  return at == std::string::npos ? std::string() : out.substr(at);
}

// Writes an executable shell script.
inline void WriteScript(const std::string& path, const std::string& body) {
  nms::test_support::WriteFile(path, "#!/bin/sh\n" + body);
  chmod(path.c_str(), 0755);
}

}  // namespace nms::varmik::map_fixture

#endif  // NMS_TEMPERATURE_MAP_FIXTURE_H_
