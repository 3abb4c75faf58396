// Matrix text files and numbered file names.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "common/fail.h"
#include "common/replacefile.h"
#include "common/samefile.h"
#include "common/tokens.h"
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

// The longest token taken: far beyond any number a writer produces (25
// characters) and any decimal expansion a double can need, yet a fixed bound,
// so that an input without white space (a link to /dev/zero) costs no more.
constexpr std::size_t kMaxTokenLength = 1 << 16;

// The bytes asked of the source at a time: the look-ahead beyond the last
// number read is at most one such chunk.
constexpr std::size_t kChunkSize = 4096;

// Hands out the white-space separated tokens (nms::common::text's, as in the city
// files) of a byte source one at a time, reading no more than it needs to see
// where the current token ends.
class Tokens {
 public:
  explicit Tokens(const nms::matutl02::ByteSource& source) : source_(source) {}

  enum Status { kToken, kEnd, kTooLong, kReadError };

  // The next token into `token` (kToken); kEnd when only white space is left,
  // kTooLong when a token exceeds kMaxTokenLength (its first characters are
  // in `token`), kReadError when the source fails.
  Status Next(std::string& token) {
    token.clear();
    for (;;) {
      if (!Fill()) return error_ ? kReadError : kEnd;
      pos_ = nms::common::text::SkipSpace(Buffered(), pos_);
      if (pos_ < size_) break;
    }
    for (;;) {
      if (!Fill()) return error_ ? kReadError : kToken;
      const std::size_t end = nms::common::text::SkipToken(Buffered(), pos_);
      const std::size_t room = kMaxTokenLength - token.size();
      if (end - pos_ > room) {
        token.append(buffer_ + pos_, room);
        return kTooLong;
      }
      token.append(buffer_ + pos_, end - pos_);
      pos_ = end;
      // Ended by white space, or the token goes on in the next chunk.
      if (pos_ < size_) return kToken;
    }
  }

 private:
  std::string_view Buffered() const { return std::string_view(buffer_, size_); }

  // True when a byte is at pos_, reading a chunk when the buffer is spent.
  bool Fill() {
    if (pos_ < size_) return true;
    if (ended_) return false;
    const std::ptrdiff_t got = source_(buffer_, kChunkSize);
    pos_ = 0;
    size_ = got > 0 ? static_cast<std::size_t>(got) : 0;
    if (got <= 0) {
      ended_ = true;
      error_ = got < 0;
    }
    return size_ > 0;
  }

  const nms::matutl02::ByteSource& source_;
  char buffer_[kChunkSize];
  std::size_t pos_ = 0;
  std::size_t size_ = 0;
  bool ended_ = false;
  bool error_ = false;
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

// What is wrong with a token the tokens did not hand out whole, "" when it
// was; `what` names it in the fault.
std::string TokenFault(Tokens::Status status, const std::string& token, const std::string& what,
                       bool& unreadable) {
  if (status == Tokens::kReadError) {
    unreadable = true;
    return "the file cannot be read";
  }
  if (status == Tokens::kTooLong) {
    return what + " " + Quoted(token) + " is longer than " + std::to_string(kMaxTokenLength) +
           " characters";
  }
  return "";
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

// The machine's memory: element storage beyond it can never be held.
std::size_t MemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(pages) * static_cast<std::size_t>(page_size);
}

// The failure of putmat and getmat for a file that cannot be opened.
[[noreturn]] void CannotOpen(const std::string& name) {
  nms::common::AbortWithText("File  " + name + " could not be opened.\n" + "\n");
}

// The files this process has read through getmat: a writer must not empty
// one of them.
std::vector<std::string>& Inputs() {
  static std::vector<std::string> inputs;
  return inputs;
}

void RecordInput(const std::string& name) {
  std::vector<std::string>& inputs = Inputs();
  if (std::find(inputs.begin(), inputs.end(), name) == inputs.end()) inputs.push_back(name);
}

// The first file read through getmat that `output` leads to, or null.
const std::string* InputAt(const std::string& output) {
  for (const std::string& input : Inputs()) {
    if (nms::common::SameFile(output.c_str(), input.c_str())) return &input;
  }
  return nullptr;
}

// The standard-error line beside a writer's failure when its file is one the
// process has read.
std::string SameFileLine(const std::string& output, const std::string& input) {
  return "File " + output + " is the same file as " + input + ", read by getmat\n";
}

bool CanBeOpenedForReading(const std::string& name) {
  std::FILE* file = std::fopen(name.c_str(), "r");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

// The text a writer hands on at a time: one write call per 64 KiB, whatever
// the length of a row.
constexpr std::size_t kWriteChunk = 1 << 16;

// The file a matrix writer writes. A new name, or a regular file that no other
// name shares, is written under a temporary name beside it and renamed over
// the name once complete, so that a failed write leaves the older file whole;
// the new file keeps the older one's permission bits. Any other name is
// written in place, through it, as a plain open for writing would: a
// symbolic link (/dev/stdout, or a link kept on purpose), a file with further
// hard links, a device or a pipe. Every write is checked.
class MatrixFileOutput {
 public:
  // Opens `name` for writing. False when it cannot be written: a folder, a
  // file without write permission, a folder where no file can be made, a
  // link or device that does not open.
  bool Open(const std::string& name) {
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0) return Replace(name, nullptr);
    if (S_ISDIR(st.st_mode)) return false;
    if (S_ISREG(st.st_mode) && st.st_nlink == 1) {
      return ::access(name.c_str(), W_OK) == 0 && Replace(name, &st);
    }
    in_place_ = std::fopen(name.c_str(), "w");
    return in_place_ != nullptr;
  }

  ~MatrixFileOutput() {
    if (in_place_) std::fclose(in_place_);
  }

  // Appends `text`; after a failure nothing more is written.
  void Write(const std::string& text) {
    pending_ += text;
    if (pending_.size() >= kWriteChunk) HandOn();
  }

  // Completes the file: true when every write and the close (and the rename)
  // succeeded. Otherwise the name holds what it held before, for a replaced
  // file, and error() tells why.
  bool Finish() {
    HandOn();
    if (in_place_) {
      std::FILE* file = in_place_;
      in_place_ = nullptr;
      if (std::fclose(file) != 0) Fail(errno);
      return error_ == 0;
    }
    if (!replacing_) return false;  // never opened
    if (!replacing_->Commit()) Fail(replacing_->error());
    return error_ == 0;
  }

  int error() const { return error_; }

 private:
  bool Replace(const std::string& name, const struct stat* older) {
    replacing_.emplace(name);
    if (older) replacing_->SetMode(older->st_mode);
    return replacing_->failure() == nms::common::ReplacingFile::Failure::kNone;
  }

  void Fail(int error) {
    if (error_ == 0) error_ = error != 0 ? error : EIO;
  }

  void HandOn() {
    if (error_ != 0) {
      // Nothing more is written after a failure.
    } else if (in_place_) {
      if (std::fwrite(pending_.data(), 1, pending_.size(), in_place_) != pending_.size()) {
        Fail(errno);
      }
    } else if (replacing_) {
      replacing_->Write(pending_.data(), pending_.size());
    }
    pending_.clear();
  }

  std::optional<nms::common::ReplacingFile> replacing_;
  std::FILE* in_place_ = nullptr;
  std::string pending_;
  int error_ = 0;
};

// The failure of putmat for a file it could not write in full: the reason on
// standard error, then the write failure in putmat's style.
[[noreturn]] void CannotWrite(const std::string& name, int error) {
  std::cout.flush();
  std::fputs(("File " + name + " could not be written: " + std::strerror(error) + "\n").c_str(),
             stderr);
  nms::common::AbortWithText("File  " + name + " could not be written.\n" + "\n");
}

}  // namespace

namespace nms::matutl02 {

ParsedMatrix ParseMatrix(const ByteSource& source) {
  ParsedMatrix result;
  Tokens tokens(source);
  std::string token;
  int m = 0;
  int n = 0;
  for (int* count : {&m, &n}) {
    const char* what = count == &m ? "row count" : "column count";
    const Tokens::Status status = tokens.Next(token);
    result.fault = TokenFault(status, token, std::string("the ") + what, result.unreadable);
    if (result.fault.empty()) result.fault = ParseCount(token, what, *count);
    if (!result.fault.empty()) return result;
  }

  const std::string size = "the size " + std::to_string(m) + " x " + std::to_string(n);
  if (n == 0 && m > kMaxRowsWithoutColumns) {
    result.fault = size + " has more rows than the " + std::to_string(kMaxRowsWithoutColumns) +
                   " a matrix without columns may have";
    return result;
  }
  std::vector<double> elements;
  const std::size_t count = static_cast<std::size_t>(m) * static_cast<std::size_t>(n);
  const std::string too_many = size + " has more elements than can be held";
  if (count > elements.max_size()) {
    result.fault = too_many;
    return result;
  }
  try {
    // Grows with the numbers actually read, never ahead of them, and reads
    // nothing after the last of them.
    for (std::size_t k = 0; k < count; ++k) {
      const std::string where = "element " + std::to_string(k / n) + "," + std::to_string(k % n);
      const Tokens::Status status = tokens.Next(token);
      result.fault = TokenFault(status, token, where, result.unreadable);
      if (!result.fault.empty()) return result;
      if (status == Tokens::kEnd) {
        result.fault = "the body holds " + std::to_string(k) + " of the " + std::to_string(count) +
                       " elements of a " + std::to_string(m) + " x " + std::to_string(n) +
                       " matrix";
        return result;
      }
      double value = 0.0;
      const std::string fault = ParseElement(token, value);
      if (!fault.empty()) {
        result.fault = where + " " + fault;
        return result;
      }
      if (elements.size() == elements.capacity()) {
        // Grow by doubling, up to the count, never beyond the machine's
        // memory: where overcommitted memory would let the allocation pass,
        // the pages would fail only once touched.
        const std::size_t grown = std::min(count, std::max<std::size_t>(16, 2 * elements.size()));
        if (grown > MemoryBytes() / sizeof(double)) {
          result.fault = too_many;
          return result;
        }
        elements.reserve(grown);
      }
      elements.push_back(value);
    }

    result.matrix = NRMat<double>(m, n);
  } catch (const std::bad_alloc&) {
    result.matrix = NRMat<double>();
    result.fault = too_many;
    return result;
  }
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) {
      result.matrix[i][j] = elements[static_cast<std::size_t>(i) * n + j];
    }
  }
  return result;
}

ParsedMatrix ParseMatrixText(std::string_view text) {
  std::size_t pos = 0;
  return ParseMatrix([&](char* buffer, std::size_t size) {
    const std::size_t got = std::min(size, text.size() - pos);
    std::memcpy(buffer, text.data() + pos, got);
    pos += got;
    return static_cast<std::ptrdiff_t>(got);
  });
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

}  // namespace nms::matutl02

void putmat(NRMat<double>& A, const char* name) {
  const std::string file_name = name ? name : "";
  if (const std::string* input = InputAt(file_name)) {
    std::fflush(nullptr);
    std::fputs(SameFileLine(file_name, *input).c_str(), stderr);
    CannotOpen(file_name);
  }
  MatrixFileOutput out;
  if (!out.Open(file_name)) CannotOpen(file_name);

  const int n = A.ncols();
  std::ostringstream text;
  text << A.nrows() << "  " << n << "\n";
  text.precision(kPutmatPrecision);
  text.width(kPutmatFirstWidth);
  for (int i = 0; i < A.nrows(); ++i) {
    for (int j = 0; j < n; ++j) {
      text << A[i][j] << " ";
      if (j == n - 1) {
        text << "\n";
        out.Write(text.str());
        text.str("");
        std::cout << std::endl;
      }
    }
  }
  out.Write(text.str());
  if (!out.Finish()) CannotWrite(file_name, out.error());
  std::cout << "Matrix written in file " << file_name << "\n";
  std::cout << "=======" << std::endl;
}

char* putmat2(NRMat<double>& A, const char* name) {
  char* fname = getfname(name);
  if (const std::string* input = InputAt(fname)) {
    nms::common::ExitWithStderrText(std::string("Cannot open file ") + fname + "\n" +
                                    SameFileLine(fname, *input));
  }
  MatrixFileOutput out;
  if (!out.Open(fname)) {
    nms::common::ExitWithStderrText(std::string("Cannot open file ") + fname + "\n");
  }
  // "%25.16e " of any double, inf and nan included, is 26 characters.
  char number[64];
  std::snprintf(number, sizeof number, "%d %d\n", A.nrows(), A.ncols());
  out.Write(number);
  std::string row;
  for (int i = 0; i < A.nrows(); ++i) {
    row.clear();
    for (int j = 0; j < A.ncols(); ++j) {
      std::snprintf(number, sizeof number, "%25.16e ", A[i][j]);
      row += number;
    }
    row += "\n";
    out.Write(row);
  }
  if (!out.Finish()) {
    nms::common::ExitWithStderrText(std::string("Cannot write file ") + fname + ": " +
                                    std::strerror(out.error()) + "\n");
  }
  return fname;
}

NRMat<double> getmat(const char* name) {
  const std::string file_name = name ? name : "";
  std::FILE* file = std::fopen(file_name.c_str(), "r");
  if (file == nullptr) CannotOpen(file_name);
  // Read straight from the descriptor, taking what a pipe has at hand: the
  // only look-ahead is the parser's own chunk, and a pipe that stays open
  // after the last number is not waited for.
  const int fd = fileno(file);
  nms::matutl02::ParsedMatrix parsed =
      nms::matutl02::ParseMatrix([fd](char* buffer, std::size_t size) -> std::ptrdiff_t {
        for (;;) {
          const ssize_t got = ::read(fd, buffer, size);
          if (got >= 0) return got;
          if (errno != EINTR) return nms::matutl02::kReadError;
        }
      });
  std::fclose(file);
  if (parsed.unreadable) {
    nms::common::AbortWithText("File  " + file_name + " could not be read.\n" + "\n");
  }
  if (!parsed.fault.empty()) {
    nms::common::AbortWithText("File  " + file_name + " is not a matrix file: " + parsed.fault +
                               ".\n" + "\n");
  }
  RecordInput(file_name);
  return std::move(parsed.matrix);
}

char* getfname(const char* name) {
  const nms::matutl02::ChosenFileName chosen =
      nms::matutl02::ChooseFileName(name, CanBeOpenedForReading);
  if (!chosen.fault.empty()) {
    nms::common::AbortWithLine("File name error in getfname: " + chosen.fault);
  }
  char* result = new char[chosen.name.size() + 1];
  std::memcpy(result, chosen.name.c_str(), chosen.name.size() + 1);
  return result;
}
