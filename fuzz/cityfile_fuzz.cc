// Fuzz target for the city-file core: arbitrary bytes as a city file.
//
// Nothing may crash or read out of bounds, and the fast paths must agree with
// the plain ones on every input:
//   - the record count ScanCount accepts is one ParseRecords can walk: it
//     then finds no missing record, and where ScanCount finds one missing,
//     ParseRecords stops there or at an earlier fault;
//   - the 64-byte-mask tokenizer returns the tokens of the byte-by-byte scan,
//     and CountTokensFast counts them;
//   - every token reads as a float exactly as strtof reads it;
//   - the plain and the fast record parsers find the same problem and the
//     same records;
//   - every coordinate line is what snprintf prints;
//   - a second read that finds another count is a changed file, and no
//     accepted name holds a control character;
//   - wherever RecordsExtent stops a reader, the text read so far gives the
//     same counts, faults and records as the whole text.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/tokens.h"
#include "temperature/cityfile.h"
#include "temperature/cityfile_internal.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "cityfile_fuzz: %s\n", what);
    std::abort();
  }
}

void CheckTokens(std::string_view text) {
  nms::varmik::cityfile::Tokenizer tokens(text);
  std::size_t pos = 0;
  long long count = 0;
  for (;;) {
    const std::string_view want = nms::common::text::NextToken(text, pos);
    const std::string_view got = tokens.Next();
    Check(got.size() == want.size() && got.data() == want.data(), "tokenizers disagree");
    if (want.empty()) break;
    Check(tokens.Position() == pos, "token end differs");
    ++count;

    const std::string token(want);
    float expected = 0.0f;
    char* end = nullptr;
    expected = std::strtof(token.c_str(), &end);
    const bool whole = end == token.c_str() + token.size() && token.find('\0') == std::string::npos;
    float parsed = 0.0f;
    const bool ok = nms::varmik::cityfile::ParseFloat(want, parsed);
    Check(ok == whole, "ParseFloat accepts differently from strtof");
    if (ok && !std::isnan(expected)) {
      Check(std::memcmp(&parsed, &expected, sizeof parsed) == 0, "ParseFloat differs from strtof");
    }
    if (ok && std::isfinite(parsed)) {
      char want_line[256];
      std::snprintf(want_line, sizeof want_line, "%-8.2f%-8.2f\n", static_cast<double>(parsed),
                    static_cast<double>(-parsed));
      std::string line;
      nms::varmik::cityfile::AppendCoordinateLine(line, parsed, -parsed);
      Check(line == want_line, "coordinate line differs from snprintf");
    }
  }
  Check(nms::varmik::cityfile::CountTokensFast(text, 0, 1LL << 40) == count,
        "CountTokensFast differs");
  Check(nms::varmik::cityfile::CountTokensFast(text, 0, count / 2) == count / 2,
        "CountTokensFast ignores its limit");
}

// The count at the head of `text` as a first read finds it, 0 when none.
int HeadCount(std::string_view text) {
  std::size_t pos = text.size() - nms::varmik::cityfile::SkipByteOrderMark(text).size();
  int count = 0;
  if (!nms::varmik::cityfile::ParseInt(nms::common::text::NextToken(text, pos), count)) count = 0;
  return count;
}

bool HasControlByte(const char* name) {
  for (; *name != '\0'; ++name) {
    const auto b = static_cast<unsigned char>(*name);
    if (b < 0x20 || b == 0x7f) return true;
  }
  return false;
}

void CheckRecords(std::string_view text, bool need_cities) {
  int count = -1;
  const nms::varmik::cityfile::Problem scan =
      nms::varmik::cityfile::ScanCount(text, need_cities, count);
  long long visited = 0;
  const long long expected = scan.ok() ? count : HeadCount(text);
  const nms::varmik::cityfile::Problem parse = nms::varmik::cityfile::ParseRecords(
      text, expected, [&](int i, const nms::varmik::cityfile::Record& r) {
        Check(i == visited, "records out of order");
        Check(std::strlen(r.name) <= nms::varmik::cityfile::kMaxNameLength, "name too long");
        Check(!HasControlByte(r.name), "a name with a control character was accepted");
        Check(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.t), "value not finite");
        ++visited;
      });
  if (scan.ok()) {
    Check(parse.fault != nms::varmik::cityfile::Fault::kMissingRecord &&
              parse.fault != nms::varmik::cityfile::Fault::kCountNotInteger &&
              parse.fault != nms::varmik::cityfile::Fault::kCountNegative,
          "ScanCount accepted what ParseRecords finds short");
    if (parse.ok()) Check(visited == count, "not every counted record was visited");
  } else if (scan.fault == nms::varmik::cityfile::Fault::kMissingRecord) {
    Check(!parse.ok(), "ParseRecords read records ScanCount found missing");
    Check(parse.record <= scan.record, "ParseRecords went past the missing record");
    if (parse.fault == nms::varmik::cityfile::Fault::kMissingRecord) {
      Check(parse.record == scan.record && parse.found == scan.found,
            "the two find different missing records");
    }
  } else if (scan.fault == nms::varmik::cityfile::Fault::kCountNotInteger ||
             scan.fault == nms::varmik::cityfile::Fault::kCountNegative) {
    Check(parse.fault == scan.fault, "the two read the count differently");
  }
  (void)nms::varmik::cityfile::Describe("initdata.dat", parse);
  // Another count than the first read's: a changed file, nothing visited.
  if (parse.fault != nms::varmik::cityfile::Fault::kCountNotInteger &&
      parse.fault != nms::varmik::cityfile::Fault::kCountNegative) {
    long long seen = 0;
    const nms::varmik::cityfile::Problem changed = nms::varmik::cityfile::ParseRecords(
        text, expected + 1, [&](int, const nms::varmik::cityfile::Record&) { ++seen; });
    Check(changed.fault == nms::varmik::cityfile::Fault::kFileChanged &&
              changed.found == expected && seen == 0,
          "another count is not a changed file");
  }
}

// The records a parser visits, each as its name up to the NUL and the bytes
// of its three values.
void Collect(void* context, int index, const nms::varmik::cityfile::Record& r) {
  auto& out = *static_cast<std::string*>(context);
  out += std::to_string(index);
  out += ':';
  out.append(r.name, std::strlen(r.name));
  out += '\0';
  for (const float* v : {&r.x, &r.y, &r.t}) out.append(reinterpret_cast<const char*>(v), sizeof *v);
}

// The plain record parser (the oracle) and the fast one give the same
// problem and the same records, for the count at the head and another.
void CheckRecordForms(std::string_view text) {
  const long long head = HeadCount(text);
  for (const long long expected : {head, head + 1}) {
    std::string plain_records, fast_records;
    const nms::varmik::cityfile::Problem a =
        nms::varmik::cityfile::ParseRecordsWithPlain(text, expected, &Collect, &plain_records);
    const nms::varmik::cityfile::Problem b =
        nms::varmik::cityfile::ParseRecordsWithFast(text, expected, &Collect, &fast_records);
    Check(a.fault == b.fault && a.record == b.record && a.field == b.field && a.found == b.found &&
              a.expected == b.expected,
          "the plain and fast record parsers find different problems");
    Check(plain_records == fast_records,
          "the plain and fast record parsers read different records");
  }
}

// Feeds `text` to RecordsExtent in pieces of `step` bytes, as a reader does,
// and checks that where it stops, the prefix read says what the whole says.
void CheckExtent(std::string_view text, std::size_t step) {
  nms::varmik::cityfile::RecordsExtent extent;
  std::size_t have = 0;
  nms::varmik::cityfile::RecordsExtent::State state =
      nms::varmik::cityfile::RecordsExtent::State::kMore;
  while (state == nms::varmik::cityfile::RecordsExtent::State::kMore) {
    have = std::min(text.size(), have + step);
    state = extent.Update(text.substr(0, have), have == text.size());
  }
  Check(state == nms::varmik::cityfile::RecordsExtent::State::kEnough, "a short text is too large");
  const std::string_view prefix = text.substr(0, have);
  int whole_count = -1, prefix_count = -1;
  const nms::varmik::cityfile::Problem whole =
      nms::varmik::cityfile::ScanCount(text, false, whole_count);
  const nms::varmik::cityfile::Problem part =
      nms::varmik::cityfile::ScanCount(prefix, false, prefix_count);
  Check(whole.fault == part.fault && whole.record == part.record && whole.found == part.found &&
            whole_count == prefix_count,
        "the text read so far is judged unlike the whole");
  if (!whole.ok()) return;
  std::string names_whole, names_part;
  const nms::varmik::cityfile::Problem a = nms::varmik::cityfile::ParseRecords(
      text, whole_count,
      [&](int, const nms::varmik::cityfile::Record& r) { names_whole += r.name; });
  const nms::varmik::cityfile::Problem b = nms::varmik::cityfile::ParseRecords(
      prefix, whole_count,
      [&](int, const nms::varmik::cityfile::Record& r) { names_part += r.name; });
  Check(a.fault == b.fault && a.record == b.record && names_whole == names_part,
        "the records read so far differ from the whole text's");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckTokens(text);
  CheckRecords(text, true);
  CheckRecords(text, false);
  CheckRecordForms(text);
  CheckExtent(text, 1 + (size > 0 ? data[size - 1] % 64 : 0));
  CheckExtent(text, 4096);
  return 0;
}
