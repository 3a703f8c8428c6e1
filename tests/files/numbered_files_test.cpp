/*
 * Drives FileTable on real files in scratch directories: opens DOS names under file numbers, moves
 * records, reads text lines and takes locks, then compares the bytes on disk and the error numbers
 * raised. Record n starts at (n - 1) times the record length given to OpenFile, and a transfer may
 * be shorter than a record. Written records gather in a batch, so a test that reads a file back
 * from disk first calls something that writes the batch out. Tests that lower process limits or
 * give up root do so in a child process, whose returned string is empty on success.
 */
#include "files/numbered_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "errors/run_error.h"
#include "files/current_directory.h"
#include "support/raised_error.h"
#include "support/scratch_directory.h"
#include "support/unprivileged_user.h"

namespace setupcnv {
namespace {

using testing::BecomeUnprivileged;
using testing::InChild;
using testing::RaisedError;
using testing::ScratchDirectory;

// Keeps zero bytes, since the string is built from the range and not from a C string. The padding
// after a short read therefore takes part in comparisons.
std::string Text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Relative names are relative to the scratch directory while one of these lives.
class InDirectory {
 public:
  // The old directory is read in the initializer, before chdir changes it. Dereferencing the
  // result takes for granted that the working directory can be determined.
  explicit InDirectory(const std::string& path) : saved_(*HostWorkingDirectory()) {
    EXPECT_EQ(chdir(path.c_str()), 0);
  }
  // The working directory belongs to the whole process: left changed, it would shift the relative
  // names of tests that run later.
  ~InDirectory() { EXPECT_EQ(chdir(saved_.c_str()), 0); }

 private:
  std::string saved_;
};

class FileTableTest : public ::testing::Test {
 protected:
  std::string Name(std::string_view relative) const { return dir_.DosPath(relative); }

  // The area starts out as 0xAA bytes, so zeros in the result must have been put there by
  // ReadRecord and cannot be left over from the vector.
  std::vector<std::uint8_t> Read(int number, std::int32_t record, int length) {
    std::vector<std::uint8_t> area(length, 0xAA);
    files_.ReadRecord(number, record, area.data(), length);
    return area;
  }
  // The transfer length is that of the text, which may be less than the record length. On return
  // the bytes may still be in the batch and not yet in the file.
  void Write(int number, std::int32_t record, std::string_view bytes) {
    files_.WriteRecord(number, record, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                       static_cast<int>(bytes.size()));
  }

  // Declared before files_, so it is destroyed after it: the table goes while its directory still
  // exists.
  ScratchDirectory dir_;
  FileTable files_;
};

TEST_F(FileTableTest, RecordAccessCreatesAMissingFileEmptyWithOrdinaryPermissions) {
  // The umask can be read only by setting it, so a value is set to learn the old one, and the next
  // call puts that back. With a mask of 022, the mode expected below is 0644.
  mode_t mask = umask(022);
  umask(mask);
  files_.OpenFile(Name("RaceSetu.Fil"), 3, 253, FileMode::kRecordAccess);
  struct stat status;
  ASSERT_EQ(stat(dir_.HostPath("RaceSetu.Fil").c_str(), &status), 0) << "the caller's spelling";
  EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
  EXPECT_EQ(files_.FileLength(3), 0);
  // Record 1 of an empty file lies wholly past the end: the read succeeds and fills the area with
  // zeros.
  EXPECT_EQ(Read(3, 1, 253), std::vector<std::uint8_t>(253, 0));
  files_.CloseFiles();
  EXPECT_EQ(dir_.Read("RaceSetu.Fil"), "") << "stays, empty";
}

TEST_F(FileTableTest, ReadingPastTheEndFillsWithZeroBytes) {
  dir_.Write("fwconfig.sys", std::string(40, 'C'));
  files_.OpenFile(Name("FWCONFIG.SYS"), 8, 106, FileMode::kRecordAccess);
  // Record 1 covers bytes 0 to 105, of which the file has 40, so 66 zeros follow. Record 5 begins
  // at byte 424, past the end altogether, and is no error either.
  EXPECT_EQ(Text(Read(8, 1, 106)), std::string(40, 'C') + std::string(66, '\0'));
  EXPECT_EQ(Read(8, 5, 106), std::vector<std::uint8_t>(106, 0));
  EXPECT_EQ(dir_.Read("fwconfig.sys"), std::string(40, 'C')) << "reading changes nothing";
}

TEST_F(FileTableTest, WritingRecordsGrowsTheFileOnlyToTheirEnd) {
  const std::string old(600, 'o');
  dir_.Write("racesetu.fil", old);
  files_.OpenFile(Name("racesetu.fil"), 3, 253, FileMode::kRecordAccess);
  EXPECT_EQ(files_.FileLength(3), 600);
  Write(3, 3, std::string(253, '3'));
  // Record 3 starts at byte 506 and ends at 759, so the length grows by 159 from 600 and not by a
  // whole record. The record was still gathered when the length was asked for, and it must count.
  EXPECT_EQ(files_.FileLength(3), 759);
  Write(3, 4, std::string(253, '4'));
  Write(3, 1, std::string(253, '1'));  // inside: overwrites, keeps the length
  files_.WriteBatch();
  // Bytes 253 to 505, the place of record 2, keep their old contents: records 1, 3 and 4 are
  // written around them.
  EXPECT_EQ(dir_.Read("racesetu.fil"), std::string(253, '1') + old.substr(253, 253) +
                                           std::string(253, '3') + std::string(253, '4'));
}

// Records gather in a batch, and everything that may let another program see
// the file, or that depends on what it holds, has the batch written first.
TEST_F(FileTableTest, GatheredRecordsAreInTheFileBeforeAnythingElseIsDoneWithIt) {
  // Each row does one thing after three records have been gathered for number 3. Number 1 is a
  // second file, so the two rows marked "elsewhere" show that turning to another file writes the
  // batch too.
  struct Case {
    const char* name;
    std::function<void(FileTable&)> then;
  };
  const Case cases[] = {
      {"WriteBatch", [](FileTable& f) { f.WriteBatch(); }},
      {"SyncFile", [](FileTable& f) { f.SyncFile(3); }},
      {"UnlockFile", [](FileTable& f) { f.UnlockFile(3); }},
      {"FileLength", [](FileTable& f) { f.FileLength(3); }},
      {"ReadRecord elsewhere",
       [](FileTable& f) {
         std::uint8_t area[2];
         f.ReadRecord(1, 1, area, 2);
       }},
      {"WriteRecord elsewhere",
       [](FileTable& f) { f.WriteRecord(1, 1, reinterpret_cast<const std::uint8_t*>("xx"), 2); }},
      {"CloseFiles", [](FileTable& f) { f.CloseFiles({3}); }},
      {"WriteBatchUnreported", [](FileTable& f) { f.WriteBatchUnreported(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    FileTable files;
    files.OpenFile(dir.DosPath("racesetu.fil"), 3, 253, FileMode::kRecordAccess);
    files.OpenFile(dir.DosPath("raceline.fil"), 1, 2, FileMode::kRecordAccess);
    std::string records;
    for (int n = 1; n <= 3; ++n) {
      const std::string record(253, static_cast<char>('0' + n));
      files.WriteRecord(3, n, reinterpret_cast<const std::uint8_t*>(record.data()), 253);
      records += record;
    }
    c.then(files);
    // The file is read while the table still lives, so neither its destructor nor a later close
    // can be what wrote the records.
    EXPECT_EQ(dir.Read("racesetu.fil"), records);
  }
}

// A record built where RecordPlace says is written as a copied one would be,
// whatever is done with the files before its write, and wherever it goes.
TEST_F(FileTableTest, ARecordBuiltInItsPlaceIsWrittenAsACopiedOneWouldBe) {
  struct Case {
    const char* name;
    int gathered;  // records written before the place is asked for
    std::function<void(FileTable&)> between;
    std::int32_t written_as;  // the record number the write then gives
    std::string file;
  };
  const std::string a(4, 'a'), b(4, 'b'), n(4, 'N');
  // In the row that writes record 5, the record starts at byte 16, while the two gathered ones end
  // at 8, hence the eight zeros between. In the row that writes record 1, the new bytes replace a
  // and leave b, so the place asked for does not decide where the record goes.
  const Case cases[] = {
      {"into an empty batch", 0, [](FileTable&) {}, 1, n},
      {"after gathered records", 2, [](FileTable&) {}, 3, a + b + n},
      {"the batch written between", 2, [](FileTable& f) { f.WriteBatch(); }, 3, a + b + n},
      {"the file's length asked between", 2, [](FileTable& f) { f.FileLength(1); }, 3, a + b + n},
      {"written to another place", 2, [](FileTable&) {}, 5, a + b + std::string(8, '\0') + n},
      {"written over a gathered one", 2, [](FileTable&) {}, 1, n + b},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    FileTable files;
    files.OpenFile(dir.DosPath("f.fil"), 1, 4, FileMode::kRecordAccess);
    for (int k = 1; k <= c.gathered; ++k)
      files.WriteRecord(1, k, reinterpret_cast<const std::uint8_t*>(k == 1 ? a.data() : b.data()),
                        4);
    // The place is asked for by length alone. File and record number come with the write, so the
    // record may end up anywhere.
    std::uint8_t* place = files.RecordPlace(4);
    ASSERT_NE(place, nullptr);
    std::memcpy(place, n.data(), 4);
    // Runs when the place has been filled but not yet written. Even if the batch goes out here,
    // the bytes at the place must survive until WriteRecord takes them.
    c.between(files);
    files.WriteRecord(1, c.written_as, place, 4);
    files.CloseFiles();
    EXPECT_EQ(dir.Read("f.fil"), c.file);
  }
}

// A place is free space in the batch, and none is given where a record would
// not fit or is never written.
TEST_F(FileTableTest, ARecordPlaceIsRoomInTheBatch) {
  files_.OpenFile(Name("f.fil"), 1, 20000, FileMode::kRecordAccess);
  Write(1, 1, std::string(20000, 'a'));
  Write(1, 2, std::string(20000, 'b'));
  // The two gathered records take 40,000 bytes of the 65,536, leaving 25,536: room for 20,000 more
  // but not for 30,000.
  EXPECT_NE(files_.RecordPlace(20000), nullptr);
  EXPECT_EQ(files_.RecordPlace(30000), nullptr);  // past 64 KiB

  ScratchDirectory dir;
  FileTable held_back(FileEffects::kHoldBack);
  held_back.OpenFile(dir.DosPath("f.fil"), 1, 4, FileMode::kRecordAccess);
  // A null answer is an ordinary one, here because the table holds its effects back, so a caller
  // must check for it before building a record in place.
  EXPECT_EQ(held_back.RecordPlace(4), nullptr);
}

// A record that does not follow the gathered ones at once has them written
// first, so a later write of the same place wins as it would one by one.
TEST_F(FileTableTest, WritesReachTheFileInTheOrderTheyWereMade) {
  files_.OpenFile(Name("f.fil"), 1, 4, FileMode::kRecordAccess);
  files_.OpenFile(Name("F.FIL"), 2, 4, FileMode::kRecordAccess);
  Write(1, 1, "aaaa");
  Write(1, 2, "bbbb");
  Write(2, 2, "BBBB");  // the same file under another number
  Write(1, 1, "AAAA");
  Write(1, 3, "cc");  // short: the next record does not follow it
  // Record 3 was given two bytes and ends at byte 10, while this one starts at 12. Joined straight
  // to the gathered bytes it would land two bytes early; the gap must read as zeros.
  Write(1, 4, "dddd");
  files_.WriteBatch();
  // The length is given because the literal holds zero bytes, at which a plain C string would end.
  // Bytes 4 to 7 are BBBB: number 2 wrote them after number 1 had written bbbb.
  EXPECT_EQ(dir_.Read("f.fil"), std::string("AAAABBBBcc\0\0dddd", 16));
}

TEST_F(FileTableTest, LengthsAndOffsetsPastFourGiBAreTakenInFull) {
  // Sparse: the files cost next to no disk space.
  dir_.Write("past2gib.fil", "");
  // The shift is done in off_t, because 1 << 31 does not fit a 32-bit int. The length lies just
  // past what a signed 32-bit number can hold.
  ASSERT_EQ(truncate(dir_.HostPath("past2gib.fil").c_str(), (off_t{1} << 31) + 5), 0);
  files_.OpenFile(Name("past2gib.fil"), 1, 253, FileMode::kRecordAccess);
  EXPECT_EQ(files_.FileLength(1), (std::int64_t{1} << 31) + 5);
  files_.OpenFile(Name("wide.fil"), 5, 32767, FileMode::kRecordAccess);
  Write(5, 131078, "z");  // starts at 131077 x 32767 = 4,295,000,459
  // The std::int64_t operand makes the product 64 bits wide; in 32-bit int it would overflow. The
  // record was given one byte, so the file ends one byte after the record's start.
  EXPECT_EQ(files_.FileLength(5), std::int64_t{131077} * 32767 + 1);
  EXPECT_EQ(Text(Read(5, 131078, 2)), std::string("z\0", 2));
}

// Another program's lock on the whole file, as a second run takes it.
bool LockElsewhere(int fd, short type) {
  // The braces zero the structure: start 0 with length 0 means the whole file, however long it
  // grows, and open file description locks require a process id of 0. Such a lock belongs to the
  // open and not to the process, so a second open in this test conflicts with the table's as
  // another program's would. F_OFD_SETLK does not wait; a conflict makes it fail at once.
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

TEST_F(FileTableTest, ALockWaitsForAnotherHolderAnsweringAsAStalledReadDoes) {
  dir_.Write("racesetu.fil", "");
  int other = open(dir_.HostPath("racesetu.fil").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_TRUE(LockElsewhere(other, F_WRLCK));
  int waits = 0;
  // The flush hook runs while LockFile waits, so counting its calls shows that the wait is made of
  // repeated tries and not of one blocking call.
  files_.SetFlush([&] { ++waits; });
  files_.OpenFile(Name("racesetu.fil"), 3, 253, FileMode::kRecordAccess);
  EXPECT_EQ(RaisedError([&] { files_.LockFile(3, std::chrono::milliseconds(300)); }),
            error::kPermissionDenied);
  EXPECT_GE(waits, 2);
  // Closing the descriptor gives up its lock, so the same LockFile call now succeeds.
  close(other);
  EXPECT_EQ(RaisedError([&] { files_.LockFile(3, std::chrono::milliseconds(300)); }), 0);
  // Held now: another open of the file waits for it in vain, and a reader
  // that takes no lock reads on.
  int next = open(dir_.HostPath("racesetu.fil").c_str(), O_RDWR | O_CLOEXEC);
  // Even a shared lock is refused, which shows that the table holds an exclusive one.
  EXPECT_FALSE(LockElsewhere(next, F_RDLCK));
  char byte;
  // Zero is the end of an empty file, where a failure would be -1: the lock is advisory and does
  // not stop a plain read.
  EXPECT_EQ(read(next, &byte, 1), 0);
  // Unlocking gives the lock back and leaves the file open; so does closing it.
  files_.UnlockFile(3);
  EXPECT_TRUE(LockElsewhere(next, F_WRLCK));
  EXPECT_EQ(files_.FileLength(3), 0);
  // The other open took the lock just above and still has it, so the table, which gave its own up,
  // must fail to get it back until that descriptor is closed.
  EXPECT_EQ(RaisedError([&] { files_.LockFile(3, std::chrono::milliseconds(100)); }),
            error::kPermissionDenied);
  close(next);
  EXPECT_EQ(RaisedError([&] { files_.LockFile(3, std::chrono::milliseconds(300)); }), 0);
  files_.CloseFiles();
  next = open(dir_.HostPath("racesetu.fil").c_str(), O_RDWR | O_CLOEXEC);
  EXPECT_TRUE(LockElsewhere(next, F_WRLCK));
  close(next);
}

// Records gathered before a lock that finds the name replaced were written to
// the file they were gathered for, as one write each would have been.
TEST_F(FileTableTest, RecordsGatheredBeforeALockStayWithTheFileTheyWereFor) {
  files_.OpenFile(Name("racesetu.fil"), 3, 4, FileMode::kRecordAccess);
  Write(3, 1, "aaaa");
  // The record is still gathered when the name is moved away. The table's open file is now
  // old.fil, and a new, empty file takes over the name before the lock is asked for.
  ASSERT_EQ(rename(dir_.HostPath("racesetu.fil").c_str(), dir_.HostPath("old.fil").c_str()), 0);
  dir_.Write("racesetu.fil", "");
  files_.LockFile(3, std::chrono::milliseconds(100));
  Write(3, 2, "bbbb");
  files_.CloseFiles();
  EXPECT_EQ(dir_.Read("old.fil"), "aaaa");
  // After the lock, number 3 stands for the new file. Record 2 starts at byte 4 there, and the
  // four bytes before it read as zeros since record 1 went to the old file.
  EXPECT_EQ(dir_.Read("racesetu.fil"), std::string(4, '\0') + "bbbb");
}

TEST_F(FileTableTest, AFileOpenForReadingOnlyTakesASharedLock) {
  dir_.Write("racesetu.fil", "");
  // The unprivileged user in the child must be able to pass through the scratch directory to reach
  // the file by name.
  chmod(dir_.path().c_str(), 0755);
  chmod(dir_.HostPath("racesetu.fil").c_str(), 0444);
  int other = open(dir_.HostPath("racesetu.fil").c_str(), O_RDONLY | O_CLOEXEC);
  // The other holder has a shared lock. A second shared lock goes with it, while an exclusive one
  // would wait until the time is up and raise an error.
  ASSERT_TRUE(LockElsewhere(other, F_RDLCK));
  std::string report = InChild([&] {
    // Without root's rights the file opens for reading only.
    if (!BecomeUnprivileged()) return std::string("cannot drop root");
    // Runs on the child's copy of the table, so number 3 stays free in the parent.
    files_.OpenFile(Name("racesetu.fil"), 3, 253, FileMode::kRecordAccess);
    int raised = RaisedError([&] { files_.LockFile(3, std::chrono::milliseconds(100)); });
    return raised == 0 ? std::string() : "error " + std::to_string(raised);
  });
  EXPECT_EQ(report, "");
  close(other);
}

TEST_F(FileTableTest, APartialOrShortTransferLeavesNoPositionToTrust) {
  dir_.Write("names.idx", "abcde");
  files_.OpenFile(Name("names.idx"), 2, 4, FileMode::kRecordAccess);
  // Moves two bytes of a four-byte record, so the file position is left at 2 and not at the start
  // of record 2. The next read must still begin at byte 4, where it finds e and then the end of
  // the file.
  EXPECT_EQ(Text(Read(2, 1, 2)), "ab");
  EXPECT_EQ(Text(Read(2, 2, 4)), std::string("e\0\0\0", 4));
  Write(2, 3, "WXYZ");
  files_.WriteBatch();
  // The file had ended at byte 5 and record 3 starts at 8, so three zeros fill the gap.
  EXPECT_EQ(dir_.Read("names.idx"), std::string("abcde\0\0\0WXYZ", 12));
}

TEST_F(FileTableTest, ANameOpenUnderTwoNumbersHasAPositionForEach) {
  files_.OpenFile(Name("raceline.fil"), 1, 2, FileMode::kRecordAccess);
  files_.OpenFile(Name("RACELINE.FIL"), 2, 2, FileMode::kRecordAccess);
  Write(1, 1, "AA");
  Write(2, 2, "BB");
  // Each number reads the record that the other wrote, so gathered records must reach the file
  // before a read through another number.
  EXPECT_EQ(Text(Read(1, 2, 2)), "BB");
  EXPECT_EQ(Text(Read(2, 1, 2)), "AA");
}

TEST_F(FileTableTest, TextInputReadsLinesToTheEndInAnyLetterCase) {
  dir_.Write("SETUP.TXT", "RACE 1\r\nRACE 2\r\n");
  InDirectory inside(dir_.path());
  files_.OpenFile("setup.txt", 10, -1, FileMode::kTextInput);
  // The trailing space is dropped from the name, so both numbers open the same file.
  files_.OpenFile("SETUP.TXT ", 11, -1, FileMode::kTextInput);
  EXPECT_EQ(files_.TextInput(10).ReadLine(), "RACE 1");
  EXPECT_FALSE(files_.TextInput(10).AtEnd());
  EXPECT_EQ(files_.TextInput(10).ReadLine(), "RACE 2");
  EXPECT_TRUE(files_.TextInput(10).AtEnd());
  // Reading past the end raises an error but leaves the number open, unlike the failed write in
  // DiskFullTest, which closes it.
  EXPECT_EQ(RaisedError([&] { files_.TextInput(10).ReadLine(); }), error::kInputPastEndOfFile);
  EXPECT_TRUE(files_.TextInput(10).AtEnd()) << "still open";
  EXPECT_EQ(files_.TextInput(11).ReadLine(), "RACE 1") << "its own position";
}

// A fast file never waits: every refill keeps the program answering, and the
// hook meant for a stall (which shows the screen at once) never runs. A pipe
// with nothing ready waits, and runs it first.
TEST_F(FileTableTest, TextReadsCallTheStallHookOnlyWhenTheyWait) {
  int keeps = 0;
  int waits = 0;
  files_.SetKeepAnswering([&] { ++keeps; });
  // Holds the pipe's writing end; -1 means that it is not open. The hook below tests it and sets
  // it back after closing.
  int writer = -1;
  std::string next_line = "two\r\n";
  // The hook plays the program at the other end of the pipe: its first call supplies the next
  // line, its second closes the pipe. Without it the reads below would wait with nobody to end the
  // wait.
  files_.SetFlush([&] {
    ++waits;
    // Each stall is ended by what the read waits for: the next line, then the end.
    if (!next_line.empty()) {
      EXPECT_EQ(write(writer, next_line.data(), next_line.size()),
                static_cast<ssize_t>(next_line.size()));
      next_line.clear();
    } else if (writer >= 0) {
      close(writer);
      writer = -1;
    }
  });

  constexpr int kRefills = 4;
  std::string lines;
  while (lines.size() <= kRefills * 64 * 1024) lines += std::string(60, 'x') + "\r\n";
  dir_.Write("fast.txt", lines);
  files_.OpenFile(Name("fast.txt"), 1, -1, FileMode::kTextInput);
  while (!files_.TextInput(1).AtEnd()) files_.TextInput(1).ReadLine();
  // The text is longer than four refills of 64 KiB, 262,144 bytes, so reading to the end takes a
  // fifth, and the hook must have run more than four times.
  EXPECT_GT(keeps, kRefills);
  EXPECT_EQ(waits, 0);

  ASSERT_EQ(mkfifo(dir_.HostPath("pipe.txt").c_str(), 0644), 0);
  // Open for reading and writing, so the table's open finds a writer and does not block.
  writer = open(dir_.HostPath("pipe.txt").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  // Written before the table opens the pipe, so the first ReadLine finds its line ready and has no
  // cause to wait.
  ASSERT_EQ(write(writer, "one\r\n", 5), 5);
  files_.OpenFile(Name("pipe.txt"), 2, -1, FileMode::kTextInput);
  keeps = 0;
  EXPECT_EQ(files_.TextInput(2).ReadLine(), "one");
  EXPECT_EQ(waits, 0) << "the line was there";
  EXPECT_GE(keeps, 1);
  EXPECT_EQ(files_.TextInput(2).ReadLine(), "two");
  EXPECT_GE(waits, 1);
  // The next line is used up by now, so this wait makes the hook close the last writing end. The
  // pipe then reports its end, which ReadLine raises as an error.
  EXPECT_EQ(RaisedError([&] { files_.TextInput(2).ReadLine(); }), error::kInputPastEndOfFile);
  EXPECT_EQ(writer, -1);
}

TEST_F(FileTableTest, AWorkingDirectoryWithANonDosNameIsTheDirectoryItself) {
  dir_.MakeDirectory(".racing");
  InDirectory inside(dir_.HostPath(".racing"));
  files_.OpenFile("racesetu.fil", 3, 253, FileMode::kRecordAccess);
  // Spells out the directory's DOS text in front of the name. The text must lead back to .racing
  // itself, just as the bare name above does.
  files_.OpenFile(CurrentDirectoryText() + "\\names.idx", 2, 2, FileMode::kRecordAccess);
  EXPECT_EQ(access(dir_.HostPath(".racing/racesetu.fil").c_str(), F_OK), 0);
  EXPECT_EQ(access(dir_.HostPath(".racing/names.idx").c_str(), F_OK), 0);
}

TEST_F(FileTableTest, ADirectoryIsNoFile) {
  dir_.MakeDirectory("sub");
  // The empty relative name stands for the scratch directory itself, so the three names are a
  // directory with and without its final separator, and one given by its full path.
  for (const std::string& name : {Name("sub"), Name("sub\\"), Name("")})
    for (FileMode mode : {FileMode::kTextInput, FileMode::kRecordAccess})
      EXPECT_EQ(RaisedError([&] { files_.OpenFile(name, 1, -1, mode); }),
                error::kPathFileAccessError)
          << name << " in mode " << static_cast<int>(mode);
  // A refused open must not leave the number taken, or a later open under it would fail as already
  // open.
  EXPECT_EQ(RaisedError([&] { files_.FileLength(1); }), error::kBadFileNameOrNumber) << "left free";
}

TEST_F(FileTableTest, OpenFileChecksInItsOrder) {
  dir_.Write("exists.fil", "");
  files_.OpenFile(Name("exists.fil"), 3, 253, FileMode::kRecordAccess);
  // Rows with two faults fix the order of the checks. On the missing drive D:, number 256 is
  // reported as a bad number but number 0 as an unavailable device, so the range is checked before
  // the drive and zero after it. For number 3, already open, that error comes before the one for
  // record length 0.
  struct Case {
    std::string name;
    int number;
    int record_length;
    FileMode mode;
    int error;
  } cases[] = {
      {Name("nodir\\racesetu.fil"), 1, 2, FileMode::kRecordAccess, error::kPathNotFound},
      {Name("nodir\\setup.txt"), 10, -1, FileMode::kTextInput, error::kPathNotFound},
      {Name("exists.fil\\setup.txt"), 10, -1, FileMode::kTextInput, error::kPathNotFound},
      {Name("setup.txt"), 10, -1, FileMode::kTextInput, error::kFileNotFound},
      {Name("*.txt"), 10, -1, FileMode::kTextInput, error::kBadFileName},
      {"D:\\setup.txt", 10, -1, FileMode::kTextInput, error::kDeviceUnavailable},
      {"", 10, -1, FileMode::kTextInput, error::kBadFileNameOrNumber},
      {Name("x.fil"), 256, 2, FileMode::kRecordAccess, error::kBadFileNameOrNumber},
      {Name("x.fil"), -1, 2, FileMode::kRecordAccess, error::kBadFileNameOrNumber},
      {"D:\\x.fil", 256, 2, FileMode::kRecordAccess, error::kBadFileNameOrNumber},
      {"D:\\x.fil", 0, 2, FileMode::kRecordAccess, error::kDeviceUnavailable},
      {Name("x.fil"), 0, 2, FileMode::kRecordAccess, error::kBadFileNameOrNumber},
      {Name("x.fil"), 3, 0, FileMode::kRecordAccess, error::kFileAlreadyOpen},
      {Name("x.fil"), 1, 0, FileMode::kRecordAccess, error::kIllegalFunctionCall},
      {Name("x.fil"), 1, 32768, FileMode::kRecordAccess, error::kIllegalFunctionCall},
      {Name("x.fil"), 1, -2, FileMode::kRecordAccess, error::kIllegalFunctionCall},
      {Name("x.fil"), 1, 2, static_cast<FileMode>(2), error::kBadFileMode},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RaisedError([&] { files_.OpenFile(c.name, c.number, c.record_length, c.mode); }),
              c.error)
        << c.name << " as " << c.number;
    // Leaves out the numbers that FileLength refuses in any case, and 3, which is rightly open.
    if (c.number >= 1 && c.number <= 255 && c.number != 3) {
      EXPECT_EQ(RaisedError([&] { files_.FileLength(c.number); }), error::kBadFileNameOrNumber)
          << c.number << " stays free";
    }
  }
  // Several rows use x.fil in record mode, which creates a missing file, so the checks that refuse
  // them must come before the file is made.
  EXPECT_EQ(access(dir_.HostPath("x.fil").c_str(), F_OK), -1) << "nothing created";
  EXPECT_EQ(access(dir_.HostPath("nodir").c_str(), F_OK), -1);
}

TEST_F(FileTableTest, TransfersCheckInTheirOrder) {
  dir_.Write("setup.txt", "x\r\n");
  files_.OpenFile(Name("racesetu.fil"), 3, 253, FileMode::kRecordAccess);
  files_.OpenFile(Name("wide.fil"), 5, 32767, FileMode::kRecordAccess);
  files_.OpenFile(Name("setup.txt"), 10, -1, FileMode::kTextInput);
  // As long as the longest record in use, so no transfer below can run past it.
  std::vector<std::uint8_t> area(32767);
  auto read = [&](int number, std::int32_t record, int length) {
    return RaisedError([&] { files_.ReadRecord(number, record, area.data(), length); });
  };
  auto write = [&](int number, std::int32_t record, int length) {
    return RaisedError([&] { files_.WriteRecord(number, record, area.data(), length); });
  };
  using Transfer = std::function<int(int, std::int32_t, int)>;
  // Reading and writing go through the same list, so they must make the same checks in the same
  // order.
  for (const Transfer& transfer : {Transfer(read), Transfer(write)}) {
    EXPECT_EQ(transfer(3, 0, 253), error::kBadRecordNumber);
    EXPECT_EQ(transfer(4, 0, 253), error::kBadRecordNumber) << "the record before the number";
    EXPECT_EQ(transfer(3, -5, 253), error::kBadRecordNumber);
    EXPECT_EQ(transfer(4, 1, 253), error::kBadFileNameOrNumber);
    EXPECT_EQ(transfer(0, 1, 253), error::kBadFileNameOrNumber);
    EXPECT_EQ(transfer(10, 1, 2), error::kBadFileMode);
    EXPECT_EQ(transfer(3, 1, 254), error::kBadRecordLength);
  }
  // Record 131077 starts at 131076 x 32767 = 4,294,967,292. The offset has to be worked out in 64
  // bits, and a read that far past the end of an empty file is still no error.
  EXPECT_EQ(read(5, 131077, 1), 0);
  EXPECT_EQ(area[0], 0);
  EXPECT_EQ(RaisedError([&] { files_.FileLength(4); }), error::kBadFileNameOrNumber);
  EXPECT_EQ(RaisedError([&] { files_.TextInput(4).ReadLine(); }), error::kBadFileNameOrNumber);
  EXPECT_EQ(RaisedError([&] { files_.TextInput(256).AtEnd(); }), error::kBadFileNameOrNumber);
  EXPECT_EQ(RaisedError([&] { files_.TextInput(3).ReadLine(); }), error::kBadFileMode);
  EXPECT_EQ(RaisedError([&] { files_.TextInput(3).AtEnd(); }), error::kBadFileMode);
}

TEST_F(FileTableTest, CloseFilesClosesTheListedOrAll) {
  for (int number : {1, 2, 3}) files_.OpenFile(Name("f.fil"), number, 2, FileMode::kRecordAccess);
  // Number 8 is not open, and 0 and 256 are out of range: closing them does nothing and raises
  // nothing.
  files_.CloseFiles({8, 0, 256});
  files_.CloseFiles({2});
  EXPECT_EQ(RaisedError([&] { files_.FileLength(2); }), error::kBadFileNameOrNumber);
  EXPECT_EQ(files_.FileLength(1), 0);
  files_.CloseFiles();
  for (int number : {1, 3})
    EXPECT_EQ(RaisedError([&] { files_.FileLength(number); }), error::kBadFileNameOrNumber);
  // A closed number can be opened again; a failure here would be thrown out of the test.
  files_.OpenFile(Name("f.fil"), 1, 2, FileMode::kRecordAccess);
}

// What a write past the file-size limit does is what a full disk does. The
// records leave in batches, and wherever the limit falls, in the first batch
// or a later one, on a record's first byte or inside it, the file keeps the
// bytes that one write per record would have left, the error is a full disk,
// and the file is closed.
class DiskFullTest : public ::testing::TestWithParam<rlim_t> {};

TEST_P(DiskFullTest, AShortWriteClosesTheFileAndRaisesDiskFull) {
  // 1,200 records make 303,600 bytes, more than the largest limit in the list, 263,879, so the
  // limit is always reached.
  constexpr int kRecords = 1200;
  ScratchDirectory dir;
  // With records of 253 bytes, a limit of 506 falls on the first byte of record 3, and 600 falls
  // 94 bytes into it. 65,527 is the end of the first batch, and the last value lies seven records
  // into the fifth.
  const rlim_t limit = GetParam();
  const std::string name = dir.DosPath("racesetu.fil");
  std::string all;
  for (int n = 0; n < kRecords; ++n) {
    std::string record(253, static_cast<char>('A' + n % 26));
    // The letters repeat after 26 records, so each record also starts with a number of its own,
    // from 1000 to 2199. A record written to the wrong place then shows in the comparison.
    record.replace(0, 4, std::to_string(1000 + n));
    all += record;
  }
  std::string report = InChild([&]() -> std::string {
    // By default this signal ends the process. Ignored, it lets the write fail with EFBIG, which
    // is reported as a full disk.
    signal(SIGXFSZ, SIG_IGN);
    rlimit size{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &size) != 0) return "no limit";
    FileTable files;
    files.OpenFile(name, 3, 253, FileMode::kRecordAccess);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(all.data());
    int raised = 0;
    // The error comes with the write that sends the batch out, not with the record that crosses
    // the limit: with a limit of 600 the first 259 calls merely gather, and the 260th may be the
    // one that raises it. The loop therefore stops at the first error, wherever it comes.
    for (int n = 0; n < kRecords && raised == 0; ++n)
      raised = RaisedError([&] { files.WriteRecord(3, n + 1, bytes + n * 253, 253); });
    // If the calls so far raised nothing, the limit lies in records that are still gathered, and
    // writing them out must bring up the error.
    if (raised == 0) raised = RaisedError([&] { files.WriteBatch(); });
    if (raised != error::kDiskFull) return "raised " + std::to_string(raised);
    if (RaisedError([&] { files.FileLength(3); }) != error::kBadFileNameOrNumber)
      return "still open";
    // The number must be free and the file fit to be opened again after the failure. An open that
    // fails here throws.
    files.OpenFile(name, 3, 253, FileMode::kRecordAccess);
    return "";
  });
  EXPECT_EQ(report, "");
  // EXPECT_TRUE keeps some hundred kilobytes of records out of the failure message, which
  // EXPECT_EQ would print.
  EXPECT_TRUE(dir.Read("racesetu.fil") == all.substr(0, limit));
}

// 259 records fill a batch: 65527 bytes.
INSTANTIATE_TEST_SUITE_P(PartialOrNone, DiskFullTest,
                         ::testing::Values(600, 506, 65527, 65527 + 100, 4 * 65527 + 253 * 7),
                         [](const auto& info) { return "LimitAt" + std::to_string(info.param); });

TEST(FileTableLimitsTest, NoFileHandleLeftIsTooManyFiles) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' own checks need file handles of their own while the error
  // is thrown, and report a false fault when none is left.
  GTEST_SKIP() << "not meaningful under the sanitizers";
#endif
  ScratchDirectory dir;
  dir.Write("setup.txt", "");
  const std::string names[] = {dir.DosPath("setup.txt"), dir.DosPath("racesetu.fil")};
  std::string report = InChild([&]() -> std::string {
    // dup returns the lowest free descriptor. A limit of that number allows just those below it,
    // which are taken: if 0 to 6 are open, dup gives 7, and a limit of 7 leaves no room for
    // another.
    int lowest_free = dup(0);
    close(lowest_free);
    rlimit handles{rlim_t(lowest_free), rlim_t(lowest_free)};
    if (setrlimit(RLIMIT_NOFILE, &handles) != 0) return "no limit";
    FileTable files;
    // setup.txt exists, so this open fails for want of a handle and not for want of the file. The
    // second name does not exist and takes the path that creates it.
    int text = RaisedError([&] { files.OpenFile(names[0], 10, -1, FileMode::kTextInput); });
    int record = RaisedError([&] { files.OpenFile(names[1], 3, 253, FileMode::kRecordAccess); });
    if (text != error::kTooManyFiles || record != error::kTooManyFiles)
      return "raised " + std::to_string(text) + " and " + std::to_string(record);
    return "";
  });
  EXPECT_EQ(report, "");
}

// Needs a user that permissions apply to; root is made nobody in the child.
TEST(FileTableAccessTest, AReadOnlyFileIsReadAndRefusesWrites) {
  ScratchDirectory dir;
  const std::string record(106, 'C');
  dir.Write("fwconfig.sys", record);
  dir.MakeDirectory("locked");
  chmod(dir.HostPath("fwconfig.sys").c_str(), 0444);
  // A directory without write permission: files in it can be reached but no new one can be made,
  // which the open of racesetu.fil below runs into.
  chmod(dir.HostPath("locked").c_str(), 0555);
  chmod(dir.path().c_str(), 0755);
  const std::string config = dir.DosPath("fwconfig.sys");
  const std::string in_locked = dir.DosPath("locked\\racesetu.fil");
  std::string report = InChild([&]() -> std::string {
    // A skip has to be declared in the parent, so the child sends back a word that stands for it.
    if (!BecomeUnprivileged()) return "SKIP";
    FileTable files;
    files.OpenFile(config, 8, 106, FileMode::kRecordAccess);
    std::vector<std::uint8_t> area(106);
    files.ReadRecord(8, 1, area.data(), 106);
    if (Text(area) != record) return "read " + Text(area);
    std::vector<std::uint8_t> other(106, 'X');
    // The refusal comes from WriteRecord itself, although records for a writable file would merely
    // be gathered here.
    int raised = RaisedError([&] { files.WriteRecord(8, 1, other.data(), 106); });
    if (raised != error::kPathFileAccessError) return "write raised " + std::to_string(raised);
    // Unlike a full disk, a refused write leaves the file open with its length unchanged.
    if (files.FileLength(8) != 106) return "not open any more";
    raised = RaisedError([&] { files.OpenFile(in_locked, 3, 253, FileMode::kRecordAccess); });
    if (raised != error::kPathFileAccessError) return "create raised " + std::to_string(raised);
    return "";
  });
  if (report == "SKIP") GTEST_SKIP() << "cannot give up root";
  EXPECT_EQ(report, "");
  EXPECT_EQ(dir.Read("fwconfig.sys"), record);
}

}  // namespace
}  // namespace setupcnv
