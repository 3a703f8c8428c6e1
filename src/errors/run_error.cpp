/*
 * Builds, throws and words the numbered errors. RaiseError puts the open scopes in front of the
 * caller's context, reduces the source position to two 16-bit halves and throws a RunError holding
 * both. Whoever catches it can turn it into one line with DiagnosticLine, which takes the number's
 * words from ErrorWords and so from the table behind ErrorText.
 */
#include "errors/run_error.h"

#include <array>
#include <utility>

#include "errors/error_scope.h"
#include "errors/escape.h"

namespace setupcnv {
namespace {

// The array's size is written out: a new number needs its row here and the 21 raised, or the row
// does not compile.
constexpr std::array<std::pair<int, std::string_view>, 21> kErrorTexts{{
    {error::kIllegalFunctionCall, "Illegal function call"},
    {error::kOutOfMemory, "Out of memory"},
    {error::kTypeMismatch, "Type mismatch"},
    {error::kOutOfStringSpace, "Out of string space"},
    {error::kBadFileNameOrNumber, "Bad file name or number"},
    {error::kFileNotFound, "File not found"},
    {error::kBadFileMode, "Bad file mode"},
    {error::kFileAlreadyOpen, "File already open"},
    {error::kDeviceIoError, "Device I/O error"},
    {error::kBadRecordLength, "Bad record length"},
    {error::kDiskFull, "Disk full"},
    {error::kInputPastEndOfFile, "Input past end of file"},
    {error::kBadRecordNumber, "Bad record number"},
    {error::kBadFileName, "Bad file name"},
    {error::kTooManyFiles, "Too many files"},
    {error::kDeviceUnavailable, "Device unavailable"},
    {error::kPermissionDenied, "Permission denied"},
    {error::kDiskNotReady, "Disk not ready"},
    {error::kDiskMediaError, "Disk-media error"},
    {error::kPathFileAccessError, "Path/File access error"},
    {error::kPathNotFound, "Path not found"},
}};

#ifndef SETUPCNV_SOURCE_ROOT
// With no root defined, ProjectRelative strips nothing and the hash covers the path just as the
// compiler gives it.
#define SETUPCNV_SOURCE_ROOT ""
#endif

std::string_view ProjectRelative(std::string_view path) {
  constexpr std::string_view kRoot = SETUPCNV_SOURCE_ROOT;
  if (!kRoot.empty() && path.starts_with(kRoot)) path.remove_prefix(kRoot.size());
  return path;
}

}  // namespace

std::string_view ErrorText(int number) {
  for (const auto& [code, text] : kErrorTexts)
    if (code == number) return text;
  return {};
}

std::string ErrorWords(int number) {
  std::string words = "error " + std::to_string(number);
  if (std::string_view text = ErrorText(number); !text.empty()) words.append(" ").append(text);
  return words;
}

ErrorLocation ErrorLocation::Of(SourcePoint where) {
  // FNV-1a over the relative path, folded to 16 bits.
  std::uint32_t hash = 2166136261u;
  // Unsigned 32-bit arithmetic wraps, which the hash relies on.
  for (unsigned char c : ProjectRelative(where.file)) hash = (hash ^ c) * 16777619u;
  // The high half is folded into the low one by XOR: 0x12345678 gives 0x1234 ^ 0x5678 = 0x444C.
  // The line keeps its low 16 bits.
  return {static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFF)),
          static_cast<std::uint16_t>(where.line)};
}

RunError::RunError(int number, ErrorLocation where, ErrorContext context)
    : number_(number),
      location_(where),
      context_(std::move(context)),
      what_("run-time error " + std::to_string(number)) {}

// Hands on its own `where`, so the location stays the caller's statement and not this one.
void RaiseError(int number, SourcePoint where) { RaiseError(number, ErrorContext(), where); }

void RaiseError(int number, ErrorContext context, SourcePoint where) {
  // Read before the throw: unwinding destroys the scopes on its way out and takes them off the
  // chain.
  std::string scopes = ErrorScopeLink::OpenScopes();
  if (!scopes.empty()) {
    if (!context.where.empty()) scopes.append(": ").append(context.where);
    context.where = std::move(scopes);
  }
  throw RunError(number, ErrorLocation::Of(where), std::move(context));
}

std::string DiagnosticLine(const RunError& error) {
  const ErrorContext& context = error.context();
  if (context.empty()) return {};
  std::string line = context.where;
  if (!line.empty()) line += ": ";
  line.append(ErrorWords(error.number()));
  std::string reason = context.reason;
  // The separator goes in only between two parts, so a name note alone gives "(note)" and both
  // give "(reason; note)".
  if (!reason.empty() && !context.name_note.empty()) reason += "; ";
  reason += context.name_note;
  if (!reason.empty()) line.append(" (").append(reason).append(")");
  return line;
}

}  // namespace setupcnv
