#include "files/access_refusal.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "errors/run_error.h"
#include "files/numbered_files.h"
#include "support/scratch_directory.h"
#include "support/unprivileged_user.h"

namespace setupcnv {
namespace {

using testing::BecomeUnprivileged;
using testing::InChild;
using testing::kUnprivilegedId;
using testing::ScratchDirectory;

std::string UserName(uid_t user) { return getpwuid(user)->pw_name; }
std::string GroupName(gid_t group) { return getgrgid(group)->gr_name; }

std::string Filled(std::string text, const std::string& placeholder, const std::string& value) {
  if (const std::size_t at = text.find(placeholder); at != std::string::npos)
    text.replace(at, placeholder.size(), value);
  return text;
}

// Who the child is once it has given its rights up.
uid_t Asker() { return geteuid() == 0 ? kUnprivilegedId : geteuid(); }

// What the run meets opening a record file for a data file and writing its first record: the
// error's number and reason, or "" when both worked.
std::string OpenAndWrite(const std::string& dos_name) {
  try {
    FileTable files;
    files.OpenFile(dos_name, 3, 253, FileMode::kRecordAccess);
    const std::vector<std::uint8_t> record(253, 'R');
    files.WriteRecord(3, 1, record.data(), 253);
  } catch (const RunError& error) {
    return std::to_string(error.number()) + " " + error.context().reason;
  }
  return "";
}

// A data directory set up by one person and used by another: the error names the owner, the
// mode and the user, and says how a directory is shared. Root gives its rights up first; any
// other user meets the modes as the owner.
TEST(AccessRefusalTest, SaysWhoOwnsWhatWasRefusedItsModeAndWhoAsked) {
  struct Case {
    std::string what;
    std::function<void(const ScratchDirectory&)> prepare;  // of dir/data
    bool needs_root;     // puts a file in the unprivileged user's group
    std::string reason;  // before the words on sharing; {owner} and {you} filled in
  };
  const std::string owner = UserName(geteuid()) + ":" + GroupName(getegid());
  const std::string you = UserName(Asker());
  const Case cases[] = {
      {"a file that opens for reading only",
       [](const ScratchDirectory& d) {
         d.Write("data/racesetu.fil", "");
         chmod(d.HostPath("data/racesetu.fil").c_str(), 0444);
       },
       false, "75 racesetu.fil is owned by {owner}, mode 0444, and you are {you}: not writable"},
      {"a file that does not open at all",
       [](const ScratchDirectory& d) {
         d.Write("data/racesetu.fil", "");
         chmod(d.HostPath("data/racesetu.fil").c_str(), 0000);
       },
       false,
       "75 racesetu.fil is owned by {owner}, mode 0000, and you are {you}: neither readable nor "
       "writable"},
      {"a directory that takes no new file",
       [](const ScratchDirectory& d) { chmod(d.HostPath("data").c_str(), 0555); }, false,
       "75 the directory data is owned by {owner}, mode 0555, and you are {you}: no file can be "
       "made in it"},
      {"a file of the user's group that the group may not write",
       [](const ScratchDirectory& d) {
         d.Write("data/racesetu.fil", "");
         chown(d.HostPath("data/racesetu.fil").c_str(), 0, kUnprivilegedId);
         chmod(d.HostPath("data/racesetu.fil").c_str(), 0644);
       },
       true,
       "75 racesetu.fil is owned by root:" + GroupName(kUnprivilegedId) +
           ", mode 0644, and you are {you}, in group " + GroupName(kUnprivilegedId) +
           ": not writable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_root && geteuid() != 0) continue;
    ScratchDirectory dir;
    dir.MakeDirectory("data");
    chmod(dir.path().c_str(), 0755);
    chmod(dir.HostPath("data").c_str(), 0777);
    c.prepare(dir);
    const std::string expected = Filled(Filled(c.reason, "{owner}", owner), "{you}", you);
    const std::string name = dir.DosPath("data\\racesetu.fil");
    const std::string got = InChild([&] {
      if (!BecomeUnprivileged()) return std::string("cannot give up root");
      return OpenAndWrite(name);
    });
    EXPECT_EQ(got.substr(0, expected.size()), expected) << got;
    EXPECT_NE(got.find("; to share a data directory, make it a setgid directory of the sharing "
                       "group and let everyone use umask 002"),
              std::string::npos)
        << got;
  }
}

// Where the mode grants what was refused, something else refused it; the host's reason stands.
TEST(AccessRefusalTest, AModeThatGrantsItLeavesTheHostsReason) {
  ScratchDirectory dir;
  dir.Write("racesetu.fil", "");
  const std::string path = dir.HostPath("racesetu.fil");
  EXPECT_EQ(RefusalContext(path, Refused::kWrite, EROFS).reason, "Read-only file system");
  EXPECT_EQ(RefusalContext(path, Refused::kWrite, 0, "open for reading only").reason,
            "open for reading only");
}

}  // namespace
}  // namespace setupcnv
