#include "screen/terminal/refresh_pacer.h"

#include <gtest/gtest.h>

namespace setupcnv {
namespace {

using namespace std::chrono_literals;

// A pacer on a clock the test moves by hand, counting how often it is read.
class RefreshPacerTest : public ::testing::Test {
 protected:
  RefreshPacer pacer_{[this] {
    ++clock_reads_;
    return now_;
  }};
  RefreshPacer::Clock::time_point now_{};
  int clock_reads_ = 0;
};

TEST_F(RefreshPacerTest, AChangeIsDueOnceItHasWaitedAnInterval) {
  EXPECT_FALSE(pacer_.held());
  EXPECT_FALSE(pacer_.Changed()) << "the first change of a burst waits";
  EXPECT_TRUE(pacer_.held());
  now_ += RefreshPacer::kInterval - 1us;
  EXPECT_FALSE(pacer_.Due());
  now_ += 1us;
  EXPECT_TRUE(pacer_.Due());
  pacer_.Shown();
  EXPECT_FALSE(pacer_.held());
  EXPECT_FALSE(pacer_.Due()) << "nothing held back is never due";
}

// The time a burst waits counts from its first change, not from its last:
// a stream of changes is shown every interval, not only once it stops.
TEST_F(RefreshPacerTest, AStreamOfChangesIsShownEveryIntervalFromItsFirstChange) {
  int refreshes = 0;
  for (int step = 0; step < 1000; ++step) {
    now_ += 100us;
    if (pacer_.Changed()) {
      ++refreshes;
      pacer_.Shown();
    }
  }
  // 100 ms of changes: about six refreshes, each at most 8 changes late.
  EXPECT_GE(refreshes, 5);
  EXPECT_LE(refreshes, 6);
}

TEST_F(RefreshPacerTest, TheClockIsReadAtTheFirstChangeAndThenEverySoManyChanges) {
  pacer_.Changed();
  EXPECT_EQ(clock_reads_, 1);
  for (int change = 1; change < RefreshPacer::kChangesPerClockRead; ++change) pacer_.Changed();
  EXPECT_EQ(clock_reads_, 1);
  now_ += RefreshPacer::kInterval;
  EXPECT_TRUE(pacer_.Changed()) << "the eighth change after the first reads the clock";
  EXPECT_EQ(clock_reads_, 2);
}

// A refresh the terminal could not take yet is tried again an interval later,
// not at the very next change.
TEST_F(RefreshPacerTest, ADeferredRefreshWaitsAnotherInterval) {
  pacer_.Changed();
  now_ += RefreshPacer::kInterval;
  ASSERT_TRUE(pacer_.Due());
  pacer_.Deferred();
  EXPECT_TRUE(pacer_.held());
  EXPECT_FALSE(pacer_.Due());
  now_ += RefreshPacer::kInterval;
  EXPECT_TRUE(pacer_.Due());
}

}  // namespace
}  // namespace setupcnv
