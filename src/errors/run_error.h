#pragma once
// Numbered run-time errors: the one way any operation of this program fails.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace setupcnv {

// The numbers the program can raise; their texts are in ErrorText.
namespace error {
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kTypeMismatch = 13;
inline constexpr int kOutOfStringSpace = 14;
inline constexpr int kBadFileNameOrNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kBadFileMode = 54;
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kBadRecordLength = 59;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEndOfFile = 62;
inline constexpr int kBadRecordNumber = 63;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMediaError = 72;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;
}  // namespace error

// The text that the fatal report and a diagnostic give an error number; empty
// when the number has none.
std::string_view ErrorText(int number);

// "error 13 Type mismatch": the number and, where it has one, its text.
std::string ErrorWords(int number);

// The statement that raises an error. (std::source_location is not usable
// with clang 14 on libstdc++ 12; these builtins are, in both compilers, and
// as default arguments they name the caller's statement.)
struct SourcePoint {
  const char* file = "";
  unsigned line = 0;
  static constexpr SourcePoint Here(const char* file = __builtin_FILE(),
                                    unsigned line = __builtin_LINE()) {
    return {file, line};
  }
};

// Where an error was raised, as the two 16-bit halves a fatal report prints:
// a hash of the source file's project-relative path, and the line in it.
// Both depend only on the source text, so the same statement gives the same
// address in every build.
struct ErrorLocation {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  static ErrorLocation Of(SourcePoint where);
};

// What the one diagnostic line of a run without a display says beside the number: where the
// error arose ("SETUP.TXT:3: columns 229-230 (race number) \"-%\"", or a host path) and the
// host's own reason (strerror's text), each empty when there is nothing to say. Both are
// written as a message shows them: whoever fills them in escapes what it puts there
// (errors/escape.h), since only it knows whether a part is a name, a text or raw bytes.
struct ErrorContext {
  std::string where;
  std::string reason;
  // The host path the error concerns, as the host has it (not for showing
  // raw): what a message other than the diagnostic line is made from.
  std::string host_path{};
  // What every message about the error says of its name, beside the reason: a
  // character that has no form in the host's encoding, say.
  std::string name_note{};
  bool empty() const { return where.empty() && reason.empty() && name_note.empty(); }
};

class RunError final : public std::exception {
 public:
  RunError(int number, ErrorLocation where, ErrorContext context = {});
  int number() const noexcept { return number_; }
  ErrorLocation location() const noexcept { return location_; }
  const ErrorContext& context() const noexcept { return context_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  int number_;
  ErrorLocation location_;
  ErrorContext context_;
  std::string what_;
};

// Raises run-time error `number` at the caller's statement. The error names
// the error scopes around the statement (error_scope.h) in front of
// `context.where`.
[[noreturn]] void RaiseError(int number, SourcePoint where = SourcePoint::Here());
[[noreturn]] void RaiseError(int number, ErrorContext context,
                             SourcePoint where = SourcePoint::Here());

// "where: error 13 Type mismatch (reason)", the parts that are known; empty
// when the error carries no context.
std::string DiagnosticLine(const RunError& error);

}  // namespace setupcnv
