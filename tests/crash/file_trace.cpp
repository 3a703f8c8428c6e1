#include "crash/file_trace.h"

#include <map>
#include <optional>
#include <sstream>

namespace setupcnv::testing {
namespace {

using Kind = FileEvent::Kind;

// One traced line: pid, call, its arguments and its result.
struct TracedCall {
  std::string name;
  std::string arguments;
  std::int64_t result = -1;
  std::string result_path;  // a descriptor result's path (-y)
};

int HexDigit(char digit) { return digit <= '9' ? digit - '0' : digit - 'a' + 10; }

// A run of -xx's \\xNN escapes from `at` on, decoded; `at` ends past it.
std::string Decoded(const std::string& text, std::size_t& at) {
  std::string bytes;
  while (at + 3 < text.size() && text[at] == '\\' && text[at + 1] == 'x') {
    bytes += static_cast<char>(HexDigit(text[at + 2]) * 16 + HexDigit(text[at + 3]));
    at += 4;
  }
  return bytes;
}

// What -y shows between < and > from `open` on, the path of a descriptor.
std::string PathAt(const std::string& text, std::size_t open) {
  std::size_t at = open + 1;
  return Decoded(text, at);
}

// Hand-parsed: a write of 64 KiB is a line of a quarter of a megabyte, which
// std::regex's recursion does not survive.
std::optional<TracedCall> ParseLine(const std::string& line) {
  std::size_t at = line.find_first_not_of("0123456789");
  if (at == 0 || at == std::string::npos) return std::nullopt;
  at = line.find_first_not_of(' ', at);
  const std::size_t open = line.find('(', at);
  const std::size_t close = line.rfind(") = ");
  if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
  TracedCall call;
  call.name = line.substr(at, open - at);
  call.arguments = line.substr(open + 1, close - open - 1);
  const std::string result = line.substr(close + 4);
  std::size_t digits = 0;
  try {
    call.result = std::stoll(result, &digits);
  } catch (const std::exception&) {
    return std::nullopt;  // "= ?" of a call that never returned
  }
  if (digits < result.size() && result[digits] == '<') call.result_path = PathAt(result, digits);
  return call;
}

// The strings of an argument list, decoded from -xx's \xNN form, in order.
std::vector<std::string> Strings(const std::string& arguments) {
  std::vector<std::string> strings;
  std::size_t at = 0;
  while ((at = arguments.find('"', at)) != std::string::npos) {
    ++at;
    strings.push_back(Decoded(arguments, at));
    ++at;  // the closing quote
  }
  return strings;
}

struct Descriptor {
  int fd = -1;
  std::string path;
};

constexpr int kWorkingDirectory = -100;  // AT_FDCWD

// The leading "3</path>" (or "AT_FDCWD</path>") of an argument list.
std::optional<Descriptor> FirstDescriptor(const std::string& arguments) {
  const std::size_t open = arguments.find('<');
  const std::size_t close = arguments.find('>');
  if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
  const std::string number = arguments.substr(0, open);
  Descriptor descriptor{kWorkingDirectory, PathAt(arguments, open)};
  if (number == "AT_FDCWD") return descriptor;
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  descriptor.fd = std::stoi(number);
  return descriptor;
}

// The numbers of an argument list after its strings and arrays, e.g. the
// offset that ends pwrite64's.
std::int64_t LastNumber(const std::string& arguments) {
  const std::size_t comma = arguments.rfind(", ");
  return std::stoll(arguments.substr(comma + 2));
}

class TraceReader {
 public:
  void Read(const TracedCall& call) {
    const std::optional<Descriptor> fd = FirstDescriptor(call.arguments);
    if (call.name == "execve") return ReadExecve(call);
    if (call.name == "unlink" || call.name == "unlinkat" || call.name == "rename" ||
        call.name == "renameat" || call.name == "renameat2")
      return ReadNameChange(call);
    if (call.name == "openat" || call.name == "open" || call.name == "creat") return ReadOpen(call);
    if (!fd || fd->fd < 0 || call.result < 0) return;
    std::int64_t& position = positions_[fd->fd];
    if (call.name == "lseek") position = call.result;
    if (call.name == "read") position += call.result;
    if (call.name == "write" || call.name == "writev") {
      Write(*fd, position, call);
      position += call.result;
    }
    if (call.name == "pwrite64" || call.name == "pwritev")
      Write(*fd, LastNumber(call.arguments), call);
    if (call.name == "fsync" || call.name == "fdatasync")
      events_.push_back({Kind::kSync, fd->path, 0, {}, call.name});
    if (call.name == "ftruncate" || call.name == "fallocate")
      events_.push_back({Kind::kUnknownChange, fd->path, 0, {}, call.name});
    if (call.name == "close" || (call.name == "fcntl" && Contains(call.arguments, "F_UNLCK")))
      events_.push_back({Kind::kLockRelease, fd->path, 0, {}, call.name});
    if (call.name == "close") positions_.erase(fd->fd);
  }

  std::vector<FileEvent> Take() { return std::move(events_); }
  bool handed_off() const { return handed_off_; }

 private:
  static bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
  }

  void ReadExecve(const TracedCall& call) {
    const std::vector<std::string> strings = Strings(call.arguments);
    // The first execve starts the run itself; a later one is the hand-off.
    if (call.result != 0 || strings.empty()) return;
    if (started_) {
      events_.push_back({Kind::kHandOff, strings[0], 0, {}, call.name});
      handed_off_ = true;
    }
    started_ = true;
  }

  void ReadOpen(const TracedCall& call) {
    if (call.result < 0) return;
    positions_[static_cast<int>(call.result)] = 0;
    if (Contains(call.arguments, "O_TRUNC"))
      events_.push_back({Kind::kUnknownChange, call.result_path, 0, {}, call.name});
    // Whether it made the file, only the test knows: it knows what was there.
    if (Contains(call.arguments, "O_CREAT"))
      events_.push_back({Kind::kCreate, call.result_path, 0, {}, call.name});
  }

  // A lock file beside a data file goes when its lock is released; a rename
  // over a data file is a change the model does not follow.
  void ReadNameChange(const TracedCall& call) {
    if (call.result != 0) return;
    const std::optional<Descriptor> at = FirstDescriptor(call.arguments);
    for (const std::string& name : Strings(call.arguments)) {
      const std::string path = name.starts_with('/') || !at ? name : at->path + "/" + name;
      const Kind kind = call.name.starts_with("unlink") ? Kind::kLockRelease : Kind::kUnknownChange;
      events_.push_back({kind, path, 0, {}, call.name});
    }
  }

  void Write(const Descriptor& fd, std::int64_t offset, const TracedCall& call) {
    std::string bytes;
    for (const std::string& part : Strings(call.arguments)) bytes += part;
    bytes.resize(static_cast<std::size_t>(call.result));
    if (fd.fd == 2 && bytes.starts_with("Error ")) {
      events_.push_back({Kind::kErrorLine, fd.path, 0, {}, call.name});
      return;
    }
    events_.push_back({Kind::kWrite, fd.path, offset, std::move(bytes), call.name});
  }

  std::map<int, std::int64_t> positions_;
  std::vector<FileEvent> events_;
  bool started_ = false;
  bool handed_off_ = false;
};

}  // namespace

bool IsSyncPoint(const FileEvent& event, const std::string& path) {
  if (event.kind == Kind::kHandOff || event.kind == Kind::kErrorLine) return true;
  if (event.kind != Kind::kLockRelease) return false;
  if (event.call.starts_with("unlink"))
    return event.path.substr(0, event.path.rfind('/')) == path.substr(0, path.rfind('/'));
  return event.path == path;
}

std::vector<std::string> TraceArguments(const std::string& trace_file) {
  // Every call that moves a position, changes a file or a name, syncs, locks or hands off.
  static const std::string kCalls =
      std::string("trace=openat,open,creat,read,write,writev,pwrite64,pwritev,lseek,ftruncate,") +
      "fallocate,fsync,fdatasync,fcntl,close,unlink,unlinkat,rename,renameat,renameat2,execve";
  // Whole buffers (-s) as hex (-xx), descriptors with their paths (-y).
  return {"-f", "-qq", "-y", "-xx", "-s", "16777216", "-o", trace_file, "-e", kCalls};
}

std::vector<FileEvent> ParseFileTrace(const std::string& trace) {
  TraceReader reader;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line) && !reader.handed_off();)
    if (std::optional<TracedCall> call = ParseLine(line)) reader.Read(*call);
  return reader.Take();
}

}  // namespace setupcnv::testing
