// varmik --picture with the real gnuplot, in scratch folders: the run is the
// same as without the option up to the script, the pictures are drawn
// without a display and show the isotherm values, the title and the key, and
// city names are shown exactly as written, in the picture and in the window's
// script. The SVG is read back for the map's scale, its levels, and the
// places of its names.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "temperature/map_fixture.h"
#include "temperature/picture.h"
#include "testing/child.h"
#include "testing/gnuplot_svg.h"
#include "testing/real_gnuplot.h"

namespace {

namespace real_gnuplot = nms::test_support::real_gnuplot;
using nms::test_support::ChildResult;
using nms::test_support::gnuplot_svg::HasText;
using nms::test_support::gnuplot_svg::Texts;
using nms::test_support::Lines;
using nms::test_support::ScratchDir;

void CopySample(const ScratchDir& dir) { nms::varmik::map_fixture::CopyExample(dir, "finland"); }

ChildResult Varmik(const ScratchDir& dir, const std::vector<std::string>& args) {
  return nms::varmik::map_fixture::RunVarmikWith(dir, args, real_gnuplot::kSystemPath);
}

TEST(VarmikPicture, SvgIsTheSameRunWithIsothermValuesTitleAndKey) {
  if (!real_gnuplot::Installed()) GTEST_SKIP() << "no " << real_gnuplot::kGnuplot;
  ScratchDir plain, drawn;
  CopySample(plain);
  CopySample(drawn);
  const ChildResult a = Varmik(plain, {});
  const ChildResult b = Varmik(drawn, {"--picture", "map.svg"});
  ASSERT_TRUE(b.exited) << b.err;
  EXPECT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(b.out, a.out);
  EXPECT_TRUE(real_gnuplot::Complaints(b.err).empty()) << b.err;
  for (const char* f : {"datcrd", "rescrd", "griddat.dat", "map.cmd", "tempfile"}) {
    EXPECT_EQ(drawn.Read(f), plain.Read(f)) << f;
  }
  // Only the picture is new.
  EXPECT_EQ(
      nms::test_support::FileNames(drawn.path()),
      (std::set<std::string>{"initdata.dat", "resdata.dat", "bordfin.dat", "bordala.dat", "datcrd",
                             "rescrd", "griddat.dat", "map.cmd", "tempfile", "map.svg"}));

  const std::string svg = drawn.Read("map.svg");
  const auto texts = Texts(svg);
  // The levels over Finland: -1 to 6 degrees.
  for (const char* level : {"-1", "0", "1", "2", "3", "4", "5", "6"}) {
    EXPECT_TRUE(HasText(texts, level)) << level;
  }
  EXPECT_TRUE(HasText(texts, "Isotherms of the fitted temperature surface (°C)"));
  EXPECT_TRUE(HasText(texts, "check cities"));
  EXPECT_TRUE(HasText(texts, "data cities"));
  for (const char* city : {"Helsinki", "Utsjoki", "Mariehamn", "Kittila"}) {
    EXPECT_TRUE(HasText(texts, city)) << city;
  }
  // A tall page.
  std::smatch size;
  ASSERT_TRUE(std::regex_search(svg, size, std::regex("width=\"(\\d+)\" height=\"(\\d+)\"")));
  EXPECT_GT(std::stoi(size[2]), std::stoi(size[1]));
}

TEST(VarmikPicture, PngAndPdfAreDrawnWithoutADisplayAndAreNotBlank) {
  if (!real_gnuplot::Installed()) GTEST_SKIP() << "no " << real_gnuplot::kGnuplot;
  ScratchDir dir;
  CopySample(dir);
  const ChildResult png = Varmik(dir, {"--picture", "Map.PNG"});
  ASSERT_TRUE(png.exited && png.status == 0) << png.err;
  const std::string p = dir.Read("Map.PNG");
  ASSERT_GT(p.size(), 24u);
  EXPECT_EQ(p.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // IHDR: width and height, big-endian, at bytes 16 and 20: a tall picture.
  auto be32 = [&](std::size_t at) {
    return (static_cast<unsigned char>(p[at]) << 24) |
           (static_cast<unsigned char>(p[at + 1]) << 16) |
           (static_cast<unsigned char>(p[at + 2]) << 8) | static_cast<unsigned char>(p[at + 3]);
  };
  EXPECT_GT(be32(20), be32(16));
  if (access("/usr/bin/convert", X_OK) == 0) {
    // Paper, text, borders, isotherms, points: many colours, not one.
    const ChildResult colours = nms::test_support::RunProgram(
        "/usr/bin/convert", {"Map.PNG", "-format", "%k", "info:"}, dir.path());
    EXPECT_GE(std::atoi(colours.out.c_str()), 4) << colours.out << colours.err;
  }
  const ChildResult pdf = Varmik(dir, {"--picture=map.pdf"});
  ASSERT_TRUE(pdf.exited && pdf.status == 0) << pdf.err;
  const std::string d = dir.Read("map.pdf");
  EXPECT_EQ(d.substr(0, 5), "%PDF-");
  EXPECT_GT(d.size(), 10000u);
}

TEST(VarmikPicture, NamesAreShownAsWrittenInThePictureAndInTheWindowScript) {
  if (!real_gnuplot::Installed()) GTEST_SKIP() << "no " << real_gnuplot::kGnuplot;
  ScratchDir dir;
  std::vector<nms::varmik::map_fixture::City> data = nms::varmik::map_fixture::ExactDataCities();
  const std::vector<std::string> odd = {"Pedersore_Kronoby", "A^2",    "F&G",    "x@y{z}~w",
                                        "Back\\slash",       "Q\"u'o", "a\\140b"};
  for (std::size_t i = 0; i < odd.size(); ++i) data[i].name = odd[i];
  nms::varmik::map_fixture::WriteCities(dir, data, nms::varmik::map_fixture::ExactCheckCities());
  const ChildResult r = Varmik(dir, {"--picture", "names.svg"});
  ASSERT_TRUE(r.exited && r.status == 0) << r.err;
  auto texts = Texts(dir.Read("names.svg"));
  // The picture shows an underscore as the space a city file cannot hold.
  for (std::string name : odd) {
    std::replace(name.begin(), name.end(), '_', ' ');
    EXPECT_TRUE(HasText(texts, name)) << name;
  }
  EXPECT_TRUE(HasText(texts, "Pedersore Kronoby"));
  EXPECT_TRUE(HasText(texts, "Alpha"));

  // The window's script, drawn by an enhanced terminal as the X11 one is.
  std::string script = dir.Read("map.cmd");
  const std::size_t term = script.find("set term X11\n");
  ASSERT_NE(term, std::string::npos);
  script.replace(term, 13, "set term svg enhanced\nset output 'window.svg'\n");
  script.replace(script.find("pause -1\n"), 9, "unset output\n");
  dir.Write("window.cmd", script);
  const ChildResult w = nms::test_support::RunProgram(
      real_gnuplot::kGnuplot, {"window.cmd"}, dir.path(),
      nms::varmik::map_fixture::RunEnv(dir, real_gnuplot::kSystemPath));
  EXPECT_TRUE(real_gnuplot::Complaints(w.err).empty()) << w.err;
  texts = Texts(dir.Read("window.svg"));
  for (const std::string& name : odd) EXPECT_TRUE(HasText(texts, name)) << name;
  EXPECT_TRUE(HasText(texts, "Abcdefghijklmnopqrs"));
}

TEST(VarmikPicture, PictureNamesNeverRunCommands) {
  if (!real_gnuplot::Installed()) GTEST_SKIP() << "no " << real_gnuplot::kGnuplot;
  ScratchDir dir;
  nms::varmik::map_fixture::WriteCities(dir, nms::varmik::map_fixture::ExactDataCities(),
                                        nms::varmik::map_fixture::ExactCheckCities());
  // A leading '|' would be a pipe to a command in "set output"; quotes and
  // backquotes would end or substitute a gnuplot string.
  const std::vector<std::string> names = {
      "|touch PWNED1 #.png", "it's `touch PWNED2`.svg", "~x.pdf", "\"q\".png", "a''b.svg", "-.png"};
  for (const std::string& name : names) {
    const ChildResult r = Varmik(dir, {"--picture", name});
    ASSERT_TRUE(r.exited) << name;
    EXPECT_EQ(r.status, 0) << name << r.err;
    EXPECT_GT(std::filesystem::file_size(dir.file(name)), 1000u) << name;
  }
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(e.path().filename().string().rfind("PWNED", 0), std::string::npos) << e.path();
  }
}

TEST(VarmikPicture, WithoutGnuplotThePictureIsReportedAsNotDrawn) {
  ScratchDir dir;
  nms::varmik::map_fixture::WriteCities(dir, nms::varmik::map_fixture::ExactDataCities(),
                                        nms::varmik::map_fixture::ExactCheckCities());
  const ChildResult r = nms::test_support::RunProgram(
      nms::varmik::map_fixture::kVarmik, {"--picture", "m.png"}, dir.path(),
      nms::varmik::map_fixture::RunEnv(dir, "/nonexistent"));
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Lines(r.err).back(),
            "varmik: the picture 'm.png' was not drawn: gnuplot could not be started");
  EXPECT_EQ(r.out.rfind("coef= \n", 0), 0u);
  EXPECT_TRUE(dir.Exists("map.cmd"));
  EXPECT_FALSE(dir.Exists("m.png"));
}

}  // namespace
