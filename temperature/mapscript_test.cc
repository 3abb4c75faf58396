// The label writer's two forms: the word-at-a-time one gives the plain one's
// bytes for every name, and the enhanced-text markup rule.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "temperature/mapscript.h"
#include "temperature/mapscript_internal.h"

namespace {

namespace mapscript = nms::varmik::mapscript;

// The label line by one form of the label writer, WriteLabelLinePlain or
// WriteLabelLineFast.
std::string Line(char* (*write)(char*, std::string_view, double, double), const std::string& name,
                 double x, double y) {
  std::vector<char> out(nms::varmik::mapscript::LabelLineLimit(name.size()));
  char* end = write(out.data(), name, x, y);
  EXPECT_LE(static_cast<std::size_t>(end - out.data()), out.size());
  return std::string(out.data(), end);
}

// The escaped name by one form, WriteEscapedName or WriteEscapedNameFast.
std::string Escaped(char* (*escape)(char*, std::string_view), const std::string& name) {
  std::string out(nms::varmik::mapscript::kMaxEscapeGrowth * name.size(), '\0');
  char* end = escape(out.data(), name);
  out.resize(static_cast<std::size_t>(end - out.data()));
  return out;
}

TEST(HasTextMarkup, MarksTheEnhancedTextCharactersOnly) {
  struct Case {
    std::string name;
    bool markup;
  };
  const Case cases[] = {
      {"Helsinki", false},
      {"", false},
      {"Pedersore_Kronoby", true},
      {"A^2", true},
      {"F&G", true},
      {"x@y", true},
      {"{b}", true},
      {"a}", true},
      {"~z", true},
      {"Back\\slash", true},
      {"Say\"hi\"`date`'$%#!", false},  // escaped or harmless, but no markup
      {"Mariehamn-Jomala.", false},
      {"Abcdefghijklmnopqr_", true},  // in the tail after a word
      {"Abcdefg_ijklmnopqrs", true},  // in the first word
      {"\xe4\xf6\xc5\x7f\x80\xff", false},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(mapscript::HasTextMarkupPlain(k.name), k.markup) << k.name;
    EXPECT_EQ(mapscript::HasTextMarkupFast(k.name), k.markup) << k.name;
    EXPECT_EQ(nms::varmik::mapscript::HasTextMarkup(k.name), k.markup) << k.name;
  }
  EXPECT_EQ(Line(mapscript::WriteLabelLinePlain, "Pedersore_Kronoby", 5.3, 11.5),
            "set label \"Pedersore_Kronoby\" at 5.30,11.50 noenhanced\n");
  EXPECT_EQ(Line(mapscript::WriteLabelLinePlain, "Kittila", 6.3, 12.5),
            "set label \"Kittila\" at 6.30,12.50\n");
}

TEST(LabelForms, FastFormGivesThePlainBytesForEveryName) {
  // Every byte at every position of names of 0 to 19 bytes (as a name record
  // holds), with the rest of the name plain letters or markup.
  for (std::size_t length = 1; length <= 19; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (int b = 1; b < 256; ++b) {
        std::string name(length, 'k');
        name[at] = static_cast<char>(b);
        ASSERT_EQ(Escaped(mapscript::WriteEscapedNameFast, name),
                  Escaped(mapscript::WriteEscapedNamePlain, name))
            << name;
        ASSERT_EQ(mapscript::HasTextMarkupFast(name), mapscript::HasTextMarkupPlain(name)) << name;
      }
    }
  }
  // Random names rich in the characters either rule looks for.
  std::mt19937_64 gen(13);
  const std::string alphabet = "\"\\`\n_^{}@&~'$ aZ09-.\x7f\x80\xe4\xff";
  std::uniform_int_distribution<std::size_t> length(0, 19);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> plain_run(0, 3);
  for (int k = 0; k < 50000; ++k) {
    std::string name(length(gen), ' ');
    for (char& ch : name) ch = plain_run(gen) == 0 ? alphabet[pick(gen)] : 'q';
    ASSERT_EQ(Line(mapscript::WriteLabelLineFast, name, 1.25, -0.5),
              Line(mapscript::WriteLabelLinePlain, name, 1.25, -0.5))
        << name;
  }
}

// The label line of a name record by one form, WriteRecordLabelLinePlain or
// WriteRecordLabelLineFast.
std::string RecordLine(char* (*write)(char*, const char*, double, double), const char* record,
                       double x, double y) {
  std::vector<char> out(nms::varmik::mapscript::kRecordLabelLineLimit);
  char* end = write(out.data(), record, x, y);
  EXPECT_LE(static_cast<std::size_t>(end - out.data()), out.size());
  return std::string(out.data(), end);
}

TEST(LabelForms, RecordFormsGiveTheLineOfTheNameBeforeTheNul) {
  constexpr std::size_t kRecord = nms::varmik::mapscript::kNameRecordBytes;
  // What stands after the NUL of a record is never read as the name: bytes
  // that would be escaped or marked, and letters.
  const std::string after = "\"\\`\n_^{}@&~xyz\"\\`_^{}";
  // Positions of either sign, and a tie left to the exact arithmetic.
  const double positions[][2] = {{1.25, -0.5}, {-0.3, 12.345}, {0.125, 99999.995}};
  // Every byte at every position of names of 0 to 19 bytes, as for the
  // string forms.
  for (std::size_t length = 0; length < kRecord; ++length) {
    for (std::size_t at = 0; at <= length; ++at) {
      for (int b = 1; b < 256; ++b) {
        if (at == length && b > 1) break;  // the name as it is, once
        char record[kRecord];
        std::memcpy(record, after.data(), kRecord);
        std::memset(record, 'k', length);
        if (at < length) record[at] = static_cast<char>(b);
        record[length] = '\0';
        const std::string name(record, length);
        const double* p = positions[(length + at + b) % 3];
        const std::string want = Line(mapscript::WriteLabelLinePlain, name, p[0], p[1]);
        ASSERT_EQ(RecordLine(mapscript::WriteRecordLabelLinePlain, record, p[0], p[1]), want)
            << name;
        ASSERT_EQ(RecordLine(mapscript::WriteRecordLabelLineFast, record, p[0], p[1]), want)
            << name;
        ASSERT_EQ(RecordLine(nms::varmik::mapscript::WriteRecordLabelLine, record, p[0], p[1]),
                  want)
            << name;
      }
    }
  }
  // A record without a NUL: its twenty bytes.
  char full[kRecord];
  std::memcpy(full, "Abcdefghij_lmnopqrs`", kRecord);
  const std::string want =
      Line(mapscript::WriteLabelLinePlain, std::string(full, kRecord), 2.5, 7.25);
  EXPECT_EQ(RecordLine(mapscript::WriteRecordLabelLinePlain, full, 2.5, 7.25), want);
  EXPECT_EQ(RecordLine(mapscript::WriteRecordLabelLineFast, full, 2.5, 7.25), want);
}

}  // namespace
