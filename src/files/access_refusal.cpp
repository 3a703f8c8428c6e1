/*
 * Explains a refused file by comparing the mode bits with what the operation needed.
 * RefusalContext starts from the host's reason and replaces it with ModeReason's sentence,
 * followed by the advice on sharing, only when the mode accounts for the refusal. ModeReason picks
 * the one permission class that applies to the effective user and returns nothing when that class
 * grants the access.
 */
#include "files/access_refusal.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "errors/escape.h"
#include "files/host_errors.h"

namespace setupcnv {
namespace {

constexpr std::string_view kSharing =
    "to share a data directory, make it a setgid directory of the sharing group and let "
    "everyone use umask 002 (setupcnv(1), Sharing a data directory)";

// The bits of a mode as rwx: read 4, write 2, search or execute 1.
constexpr unsigned kRead = 4;
constexpr unsigned kWrite = 2;
constexpr unsigned kSearch = 1;

struct Needed {
  unsigned bits;
  std::string_view lacking;  // what the user is told when the bits are not all there
};

Needed NeededFor(Refused refused) {
  switch (refused) {
    case Refused::kWrite:
      return {kWrite, "not writable"};
    case Refused::kReadAndWrite:
      return {kRead | kWrite, "neither readable nor writable"};
    case Refused::kCreate:
      // Making an entry in a directory takes search as well as write permission on it.
      return {kWrite | kSearch, "no file can be made in it"};
  }
  return {};
}

bool InGroup(gid_t group) {
  // Asked separately, since POSIX leaves open whether getgroups lists the effective group.
  if (getegid() == group) return true;
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  // A failure returns -1, so the loop does not run and the answer is no.
  const int got = getgroups(count, groups.data());
  for (int i = 0; i < got; ++i)
    if (groups[static_cast<std::size_t>(i)] == group) return true;
  return false;
}

std::string UserName(uid_t user) {
  const passwd* entry = getpwuid(user);
  // A user without an entry, as on a file from another host, is shown by number.
  return entry != nullptr ? entry->pw_name : std::to_string(user);
}

std::string GroupName(gid_t group) {
  const struct group* entry = getgrgid(group);
  return entry != nullptr ? entry->gr_name : std::to_string(group);
}

std::string LastComponent(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  // A path without a slash or ending in one is kept whole, so the root stays "/" and not an empty
  // name.
  return slash == std::string::npos || slash + 1 == path.size() ? path : path.substr(slash + 1);
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // The slash of "/a" is itself the directory; cutting before it would leave an empty path.
  return slash == 0 ? "/" : path.substr(0, slash);
}

// "racesetu.fil is owned by al:al, mode 0644, and you are bo: not writable",
// or nothing when the mode grants what was refused (or the user is root,
// whom no mode refuses).
std::string ModeReason(const std::string& path, Refused refused) {
  const std::string target = refused == Refused::kCreate ? DirectoryOf(path) : path;
  struct stat status {};
  if (geteuid() == 0 || stat(target.c_str(), &status) != 0) return {};
  const bool owner = geteuid() == status.st_uid;
  const bool group = !owner && InGroup(status.st_gid);
  // Only one class counts, as in the kernel: an owner is judged by the owner bits even where group
  // or others have more. For mode 0644 the shifts 6, 3 and 0 give 6, 4 and 4.
  const unsigned shift = owner ? 6 : group ? 3 : 0;
  const Needed needed = NeededFor(refused);
  // Every needed bit must be there: with 4, a write (2) is refused and explained; with 6 it is
  // granted, so the mode is not the cause.
  if ((((status.st_mode >> shift) & 7U) & needed.bits) == needed.bits) return {};

  char mode[8];
  // The mask leaves at most four octal digits, setgid and sticky bits included, which fit the
  // buffer with the closing null.
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
  std::string reason = refused == Refused::kCreate ? "the directory " : "";
  reason.append(Escape(LastComponent(target), EscapeStyle::kName)).append(" is owned by ");
  reason.append(Escape(UserName(status.st_uid), EscapeStyle::kText)).append(":");
  reason.append(Escape(GroupName(status.st_gid), EscapeStyle::kText))
      .append(", mode ")
      .append(mode);
  reason.append(", and you are ").append(Escape(UserName(geteuid()), EscapeStyle::kText));
  if (group)
    reason.append(", in group ").append(Escape(GroupName(status.st_gid), EscapeStyle::kText));
  reason.append(": ").append(needed.lacking);
  return reason;
}

}  // namespace

ErrorContext RefusalContext(const std::string& path, Refused refused, int errno_value,
                            const std::string& otherwise) {
  ErrorContext context = HostContext(path, errno_value);
  if (errno_value == 0) context.reason = otherwise;
  // Other errnos, such as a read-only file system, have nothing to do with the mode.
  if (errno_value != 0 && errno_value != EACCES) return context;
  const std::string reason = ModeReason(path, refused);
  if (!reason.empty()) context.reason = reason + "; " + std::string(kSharing);
  return context;
}

}  // namespace setupcnv
