// Matrix text files and numbered file names.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "common/fail.h"
#include "matrix/matfile.h"
#include "matrix/matutl02.h"

namespace {

// putmat: nine significant digits; the first element is right-aligned in 16
// characters (the stream's width applies to the next number only).
constexpr int kPutmatPrecision = 9;
constexpr int kPutmatFirstWidth = 16;

// A matrix without columns holds no numbers, yet its table of row starts takes
// a pointer per row: without a limit a header of a dozen characters such as
// "2147483647 0" would cost 16 GiB. Every other accepted shape is paid for by
// the text, which holds its m*n numbers. 65536 rows is a 512 KiB table.
constexpr int kMaxRowsWithoutColumns = 1 << 16;

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Hands out the white-space separated tokens of a text one at a time.
class Tokens {
 public:
  explicit Tokens(std::string_view text) : text_(text) {}

  // The next token, or an empty view at the end of the text.
  std::string_view Next() {
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !IsSpace(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// A token as shown in a fault: quoted, at most kShownTokenLength characters,
// anything unprintable shown as '?'.
constexpr std::size_t kShownTokenLength = 40;

std::string Quoted(std::string_view token) {
  std::string shown = "\"";
  for (std::size_t i = 0; i < token.size() && i < kShownTokenLength; ++i) {
    const unsigned char c = static_cast<unsigned char>(token[i]);
    shown += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
  }
  if (token.size() > kShownTokenLength) shown += "...";
  return shown + "\"";
}

// A token with its optional leading '+' removed (one that from_chars does not
// take); "+-1" keeps its '+', and so stays malformed.
std::string_view WithoutPlus(std::string_view token) {
  if (token.size() > 1 && token[0] == '+' && token[1] != '-' && token[1] != '+') {
    token.remove_prefix(1);
  }
  return token;
}

// Reads a header count; returns "" or the fault.
std::string ParseCount(std::string_view token, const char* what, int& value) {
  if (token.empty()) return std::string("the header has no ") + what;
  const std::string_view digits = WithoutPlus(token);
  const char* end = digits.data() + digits.size();
  const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
  const std::string shown = std::string("the ") + what + " " + Quoted(token);
  if (digits[0] == '-' || ec == std::errc::invalid_argument || ptr != end) {
    return shown + " is not a non-negative integer";
  }
  if (ec == std::errc::result_out_of_range) return shown + " is too large";
  return "";
}

// Reads an element; returns "" or the fault.
std::string ParseElement(std::string_view token, double& value) {
  const std::string_view number = WithoutPlus(token);
  const char* end = number.data() + number.size();
  const auto [ptr, ec] = std::from_chars(number.data(), end, value);
  if (ec == std::errc::invalid_argument || ptr != end) return Quoted(token) + " is not a number";
  if (ec == std::errc::result_out_of_range) return Quoted(token) + " is out of the range of double";
  return "";
}

// The whole content of an open file; false on a read error.
bool ReadAll(std::FILE* file, std::string& text) {
  char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  return std::ferror(file) == 0;
}

// The failure of putmat and getmat for a file that cannot be opened.
[[noreturn]] void CannotOpen(const std::string& name) {
  nms::AbortWithText("File  " + name + " could not be opened.\n" + "\n");
}

bool CanBeOpenedForReading(const std::string& name) {
  std::FILE* file = std::fopen(name.c_str(), "r");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

}  // namespace

namespace matutl02_detail {

ParsedMatrix ParseMatrixText(std::string_view text) {
  ParsedMatrix result;
  Tokens tokens(text);
  int m = 0;
  int n = 0;
  result.fault = ParseCount(tokens.Next(), "row count", m);
  if (result.fault.empty()) result.fault = ParseCount(tokens.Next(), "column count", n);
  if (!result.fault.empty()) return result;

  if (n == 0 && m > kMaxRowsWithoutColumns) {
    result.fault = "the size " + std::to_string(m) + " x 0 has more rows than the " +
                   std::to_string(kMaxRowsWithoutColumns) + " a matrix without columns may have";
    return result;
  }
  std::vector<double> elements;
  const std::size_t count = static_cast<std::size_t>(m) * static_cast<std::size_t>(n);
  if (count > elements.max_size()) {
    result.fault = "the size " + std::to_string(m) + " x " + std::to_string(n) +
                   " has more elements than can be held";
    return result;
  }
  // Grows with the numbers actually read, never ahead of them.
  for (std::size_t k = 0; k < count; ++k) {
    const std::string_view token = tokens.Next();
    if (token.empty()) {
      result.fault = "the body holds " + std::to_string(k) + " of the " +
                     std::to_string(count) + " elements of a " + std::to_string(m) +
                     " x " + std::to_string(n) + " matrix";
      return result;
    }
    double value = 0.0;
    const std::string fault = ParseElement(token, value);
    if (!fault.empty()) {
      result.fault = "element " + std::to_string(k / n) + "," + std::to_string(k % n) +
                     " " + fault;
      return result;
    }
    elements.push_back(value);
  }

  result.matrix = NRMat<double>(m, n);
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) {
      result.matrix[i][j] = elements[static_cast<std::size_t>(i) * n + j];
    }
  }
  return result;
}

ChosenFileName ChooseFileName(const char* name,
                              const std::function<bool(const std::string&)>& readable) {
  ChosenFileName result;
  if (name == nullptr) {
    result.fault = "no name given";
    return result;
  }
  const std::string given(name);
  if (given.size() > static_cast<std::size_t>(kMaxFileNameLength)) {
    result.fault = "the name \"" + given + "\" is longer than " +
                   std::to_string(kMaxFileNameLength) + " characters";
    return result;
  }
  const std::string stem = given.substr(0, given.find('.'));
  std::string candidate = given;
  for (long long k = 1; readable(candidate); ++k) {
    candidate = stem + std::to_string(k) + ".dat";
    if (candidate.size() > static_cast<std::size_t>(kMaxFileNameLength)) {
      result.fault = "the numbered name \"" + candidate + "\" would be longer than " +
                     std::to_string(kMaxFileNameLength) + " characters";
      return result;
    }
  }
  result.name = candidate;
  return result;
}

}  // namespace matutl02_detail

void putmat(NRMat<double>& A, const char* name) {
  const std::string file_name = name ? name : "";
  std::ofstream out(file_name, std::ios::out | std::ios::trunc);
  if (!out) CannotOpen(file_name);

  const int n = A.ncols();
  out << A.nrows() << "  " << n << "\n";
  out.precision(kPutmatPrecision);
  out.width(kPutmatFirstWidth);
  for (int i = 0; i < A.nrows(); ++i) {
    for (int j = 0; j < n; ++j) {
      out << A[i][j] << " ";
      if (j == n - 1) {
        out << std::endl;
        std::cout << std::endl;
      }
    }
  }
  std::cout << "Matrix written in file " << file_name << "\n";
  std::cout << "=======" << std::endl;
  out.close();
}

char* putmat2(NRMat<double>& A, const char* name) {
  char* fname = getfname(name);
  std::FILE* file = std::fopen(fname, "w");
  if (file == nullptr) {
    nms::ExitWithStderrText(std::string("Cannot open file ") + fname + "\n");
  }
  std::fprintf(file, "%d %d\n", A.nrows(), A.ncols());
  for (int i = 0; i < A.nrows(); ++i) {
    for (int j = 0; j < A.ncols(); ++j) std::fprintf(file, "%25.16e ", A[i][j]);
    std::fprintf(file, "\n");
  }
  std::fclose(file);
  return fname;
}

NRMat<double> getmat(const char* name) {
  const std::string file_name = name ? name : "";
  std::FILE* file = std::fopen(file_name.c_str(), "r");
  if (file == nullptr) CannotOpen(file_name);
  std::string text;
  const bool read = ReadAll(file, text);
  std::fclose(file);
  if (!read) nms::AbortWithText("File  " + file_name + " could not be read.\n" + "\n");

  matutl02_detail::ParsedMatrix parsed = matutl02_detail::ParseMatrixText(text);
  if (!parsed.fault.empty()) {
    nms::AbortWithText("File  " + file_name + " is not a matrix file: " + parsed.fault +
                       ".\n" + "\n");
  }
  return std::move(parsed.matrix);
}

char* getfname(const char* name) {
  const matutl02_detail::ChosenFileName chosen =
      matutl02_detail::ChooseFileName(name, CanBeOpenedForReading);
  if (!chosen.fault.empty()) nms::AbortWithLine("File name error in getfname: " + chosen.fault);
  char* result = new char[chosen.name.size() + 1];
  std::memcpy(result, chosen.name.c_str(), chosen.name.size() + 1);
  return result;
}
