// Fuzz target for getfname's core, ChooseFileName, with an injected "can it
// be read" predicate in place of the file system.
//
// Input: a flag byte, two bytes K (0 to 1023), then the given name up to the
// first NUL, then the names of existing files, NUL-separated. When bit 0 of
// the flag is set, the numbered candidates stem1.dat ... stemK.dat exist too.
// Checks:
//   - the search asks only about the candidates, in their order (the name,
//     then stem + k + ".dat" for k = 1, 2, ...), each at most 19 characters,
//     and asks at most once more than there are existing files;
//   - a chosen name is the first candidate that does not exist, and is at
//     most 19 characters long;
//   - a refusal comes only for a given name longer than 19 characters or when
//     the next numbered candidate would be longer, every earlier one existing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "matrix/matfile.h"

namespace {

constexpr std::size_t kMaxLength = 19;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "file_name_fuzz: %s\n", what);
    std::abort();
  }
}

// The k-th candidate: the name itself for k = 0, else stem + k + ".dat".
std::string Candidate(const std::string& name, long long k) {
  if (k == 0) return name;
  return name.substr(0, name.find('.')) + std::to_string(k) + ".dat";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const bool numbered_exist = (data[0] & 1) != 0;
  const long long numbered = data[1] | ((data[2] & 0x03) << 8);  // up to 1023
  std::vector<std::string> parts(1);
  for (std::size_t i = 3; i < size; ++i) {
    if (data[i] == 0) {
      parts.emplace_back();
    } else {
      parts.back() += static_cast<char>(data[i]);
    }
  }
  const std::string name = parts[0];
  std::set<std::string> existing(parts.begin() + 1, parts.end());
  if (numbered_exist) {
    for (long long k = 1; k <= numbered; ++k) existing.insert(Candidate(name, k));
  }

  long long asked = 0;
  auto readable = [&](const std::string& candidate) {
    Check(candidate == Candidate(name, asked), "asked about something not the next candidate");
    Check(candidate.size() <= kMaxLength, "asked about a candidate that is too long");
    ++asked;
    Check(asked <= static_cast<long long>(existing.size()) + 1, "asked too often");
    return existing.count(candidate) > 0;
  };
  const nms::matutl02::ChosenFileName chosen =
      nms::matutl02::ChooseFileName(name.c_str(), readable);

  if (chosen.fault.empty()) {
    Check(asked >= 1, "chose without asking");
    Check(chosen.name == Candidate(name, asked - 1), "chose a name it did not ask about last");
    Check(chosen.name.size() <= kMaxLength, "chose a name that is too long");
    Check(existing.count(chosen.name) == 0, "chose an existing file");
    for (long long k = 0; k + 1 < asked; ++k) {
      Check(existing.count(Candidate(name, k)) > 0, "passed over a free candidate");
    }
  } else if (name.size() > kMaxLength) {
    Check(asked == 0, "asked about a name that is too long");
  } else {
    Check(asked >= 1 && Candidate(name, asked).size() > kMaxLength,
          "refused although the next candidate fits");
    for (long long k = 0; k < asked; ++k) {
      Check(existing.count(Candidate(name, k)) > 0, "refused with a free candidate");
    }
  }
  return 0;
}
