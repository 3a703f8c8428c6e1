#include "common/tool.h"

#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "errors/escape.h"

namespace setupcnv {
namespace {

constexpr int kVersionId = 255;  // --version: no short form, and clear of the tools' own ids

std::string Quoted(std::string_view text) { return "'" + Escape(text, EscapeStyle::kText) + "'"; }

// What getopt_long refused, said as its own messages say it; it is kept quiet so that the
// argument in them is escaped too.
std::string Refusal(int found, std::string_view argument, const std::vector<option>& table) {
  const option* known = nullptr;  // the option the argument named, when it named one
  for (const option& entry : table)
    if (entry.name != nullptr && optopt != 0 && entry.val == optopt) known = &entry;
  if (known != nullptr) {
    const std::string name = Quoted(std::string("--") + known->name);
    return "option " + name +
           (found == ':' ? " requires an argument" : " doesn't allow an argument");
  }
  if (optopt != 0) return "invalid option -- " + Quoted(std::string(1, static_cast<char>(optopt)));
  return "unrecognized option " + Quoted(argument);
}

}  // namespace

CommandLine Tool::Parse(int argc, char** argv, std::span<const ToolOption> options,
                        const TakeOption& take) const {
  std::vector<option> table;
  for (const ToolOption& tool_option : options)
    table.push_back({tool_option.name, tool_option.takes_value ? required_argument : no_argument,
                     nullptr, tool_option.id});
  table.push_back({"help", no_argument, nullptr, 'h'});
  table.push_back({"version", no_argument, nullptr, kVersionId});
  table.push_back({nullptr, 0, nullptr, 0});

  std::vector<char*> arguments(argv, argv + argc);  // getopt_long moves the operands last
  arguments.push_back(nullptr);
  opterr = 0;
  optind = 0;  // a fresh scan
  for (int found;
       (found = getopt_long(argc, arguments.data(), ":h", table.data(), nullptr)) != -1;) {
    switch (found) {
      case 'h':
        Out(help_);
        return {{}, kExitOk};
      case kVersionId:
        Out(std::string(name_) + " (" SETUPCNV_PACKAGE ") " SETUPCNV_VERSION "\n");
        return {{}, kExitOk};
      case ':':
      case '?':
        return {{}, UsageError(Refusal(found, arguments[optind - 1], table))};
      default:
        if (const std::optional<std::string> error = take(found, optarg))
          return {{}, UsageError(*error)};
    }
  }
  return {{arguments.begin() + optind, arguments.begin() + argc}, std::nullopt};
}

void Tool::Out(std::string_view text) const {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) OutputLost(errno);
}

void Tool::Flush() const {
  if (std::fflush(stdout) != 0) OutputLost(errno);
}

int Tool::Finish(int exit_code) const {
  Flush();
  // The close reports what some file systems say only then. A standard output that was
  // closed from the start, with nothing written to it, has nothing lost.
  if (std::fclose(stdout) != 0 && errno != EBADF) OutputLost(errno);
  return exit_code;
}

void Tool::Complain(std::string_view message) const {
  const std::string line = std::string(name_) + ": " + std::string(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

int Tool::UsageError(std::string_view message) const {
  Complain(message);
  const std::string hint = "Try '" + std::string(name_) + " --help' for more information.\n";
  std::fwrite(hint.data(), 1, hint.size(), stderr);
  return kExitTrouble;
}

void Tool::OutputLost(int error) const {
  // A reader that has gone away is no news to the user, who made it go; a SIGPIPE left at its
  // default has ended the process before this, as it ends cat.
  if (error != EPIPE) Complain(std::string("write error: ") + std::strerror(error));
  std::_Exit(kExitTrouble);
}

}  // namespace setupcnv
