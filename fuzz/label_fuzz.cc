// Fuzz target for the map script's label escaping, EscapeLabelName: arbitrary
// bytes (up to the first NUL, as a name of the name table ends there) as a
// city name.
//
// Placed between double quotes, the result must be one gnuplot string: every
// double quote inside it escaped, no backquote at all (gnuplot would run the
// text between two through the shell, escaped or not), no escape cut off at
// its end, and, read back with gnuplot's escapes (\\, \", \ooo octal, and the
// letters n t r ...), exactly the name.
//
// A line end must never stand in the result as it is: gnuplot would end the
// command there and read the rest of the name as commands of its own.
//
// The whole label line, WriteLabelLine, must be the escaped name between the
// quotes, and end in " noenhanced" exactly when the name holds one of the
// bytes gnuplot's enhanced text reads as markup (_ ^ { } @ & ~ and the
// backslash), so that the name is shown as it stands. The plain and the
// word-at-a-time forms must give the same bytes, and so must the forms that
// read the name from a name record.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "temperature/mapscript.h"
#include "temperature/mapscript_internal.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "label_fuzz: %s\n", what);
    std::abort();
  }
}

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// Reads `text`, the inside of a double-quoted gnuplot string, back into the
// bytes gnuplot shows; false when it could not stand between the quotes.
bool Unescape(const std::string& text, std::string& shown) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' || c == '`') return false;
    if (c == '\n') return false;
    if (c != '\\') {
      shown += c;
      continue;
    }
    if (++i == text.size()) return false;  // would escape the closing quote
    const char e = text[i];
    if (IsOctal(e)) {
      int value = 0;
      std::size_t k = 0;
      while (k < 3 && i + k < text.size() && IsOctal(text[i + k])) {
        value = value * 8 + (text[i + k] - '0');
        ++k;
      }
      i += k - 1;
      shown += static_cast<char>(value);
      continue;
    }
    switch (e) {
      case 'n': shown += '\n'; break;
      case 't': shown += '\t'; break;
      case 'r': shown += '\r'; break;
      case 'a': shown += '\a'; break;
      case 'b': shown += '\b'; break;
      case 'f': shown += '\f'; break;
      case 'v': shown += '\v'; break;
      default: shown += e; break;  // \\, \" and any other character as it is
    }
  }
  return true;
}

bool HoldsMarkup(const std::string& name) {
  for (const char c : name) {
    switch (c) {
      case '_':
      case '^':
      case '{':
      case '}':
      case '@':
      case '&':
      case '~':
      case '\\': return true;
      default: break;
    }
  }
  return false;
}

// The label line of `name` at (1.25, 2.5) by one form of the label writer.
std::string LabelLine(char* (*write)(char*, std::string_view, double, double),
                      const std::string& name) {
  std::string out(nms::varmik::mapscript::LabelLineLimit(name.size()), '\0');
  char* end = write(out.data(), name, 1.25, 2.5);
  Check(static_cast<std::size_t>(end - out.data()) <= out.size(), "label line overruns its room");
  out.resize(static_cast<std::size_t>(end - out.data()));
  return out;
}

// The label line of a name record at (1.25, 2.5) by one form.
std::string RecordLine(char* (*write)(char*, const char*, double, double), const char* record) {
  std::string out(nms::varmik::mapscript::kRecordLabelLineLimit, '\0');
  char* end = write(out.data(), record, 1.25, 2.5);
  Check(static_cast<std::size_t>(end - out.data()) <= out.size(), "record line overruns its room");
  out.resize(static_cast<std::size_t>(end - out.data()));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const std::string name(bytes, strnlen(bytes, size));
  const std::string escaped = nms::varmik::mapscript::EscapeLabelName(name);
  Check(escaped.size() <= 4 * name.size(), "longer than four times the name");
  std::string shown;
  Check(Unescape(escaped, shown), "not one gnuplot string between double quotes");
  Check(shown == name, "gnuplot would show another name");

  const std::string line = LabelLine(nms::varmik::mapscript::WriteLabelLineFast, name);
  Check(line == LabelLine(nms::varmik::mapscript::WriteLabelLinePlain, name),
        "the two forms differ");
  const std::string tail = HoldsMarkup(name) ? "\" at 1.25,2.50 noenhanced\n" : "\" at 1.25,2.50\n";
  Check(line == "set label \"" + escaped + tail, "not the label line of the escaped name");
  Check(nms::varmik::mapscript::HasTextMarkup(name) == HoldsMarkup(name),
        "markup missed or invented");

  // The first bytes as a name record (zeros after the input's end): its line
  // is that of the bytes before its first NUL, whatever follows it, by both
  // forms.
  char record[nms::varmik::mapscript::kNameRecordBytes] = {};
  std::memcpy(record, bytes, std::min(size, sizeof record));
  const std::string in_record(record, strnlen(record, sizeof record));
  Check(RecordLine(nms::varmik::mapscript::WriteRecordLabelLineFast, record) ==
            LabelLine(nms::varmik::mapscript::WriteLabelLinePlain, in_record),
        "the record's line is not that of its name");
  Check(RecordLine(nms::varmik::mapscript::WriteRecordLabelLinePlain, record) ==
            LabelLine(nms::varmik::mapscript::WriteLabelLinePlain, in_record),
        "the plain record form differs");
  return 0;
}
