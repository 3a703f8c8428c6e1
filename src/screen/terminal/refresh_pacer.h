#pragma once
// When the screen is due to be drawn again. A change is shown once it has
// waited a refresh interval, so a burst of changes (the whole first screen, or
// many progress lines) goes out as one refresh, and a stream of them at most
// about 60 times a second.
//
// The conversion changes the screen millions of times a second, and reading
// the clock costs more than most of those changes: it is read at the first
// change after a refresh and then at every so many changes.

#include <chrono>
#include <functional>

namespace setupcnv {

class RefreshPacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kInterval = std::chrono::microseconds(16'667);  // about 60 a second
  static constexpr int kChangesPerClockRead = 8;

  // `now` is read for the time; tests give one they move by hand.
  explicit RefreshPacer(std::function<Clock::time_point()> now = Clock::now)
      : now_(std::move(now)) {}

  // Something changed. True when what has changed is due to be shown now.
  bool Changed();
  // True when there are changes not shown and they have waited long enough.
  bool Due() const { return held_ && now_() - held_since_ >= kInterval; }
  // Changes are held back, not shown yet.
  bool held() const { return held_; }

  // Everything held back has been shown.
  void Shown() { held_ = false; }
  // A refresh that was due could not be made (the terminal has not taken the
  // last one yet): it is looked at again an interval from now.
  void Deferred() { Hold(); }

 private:
  void Hold();

  std::function<Clock::time_point()> now_;
  bool held_ = false;
  Clock::time_point held_since_;
  int changes_unclocked_ = 0;
};

}  // namespace setupcnv
