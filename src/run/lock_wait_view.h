#pragma once
// What the person at the screen sees while the run waits for another run's
// lock on racesetu.fil: a row of its own inside the window, counting the
// seconds down, put back exactly as it was once the wait ends. Esc or Ctrl+C
// gives the wait up (that key is taken; every other key stays typed ahead).
// Without a display, one line on standard error as the wait begins and one
// as it ends.

#include <array>

#include "files/file_lock.h"
#include "screen/console.h"

namespace setupcnv {

class LockWaitView final : public LockWaitObserver {
 public:
  LockWaitView(Console& console, ConsoleDevice& device) : console_(console), device_(device) {}

  void WaitBegins(const LockWait& wait) override;
  bool KeepWaiting(const LockWait& wait) override;
  void WaitEnds(const LockWait& wait, bool got_it) override;

 private:
  void ShowRow(const LockWait& wait);

  static constexpr int kRowColumns = 59;
  Console& console_;
  ConsoleDevice& device_;
  std::array<Cell, kRowColumns> saved_{};
  long shown_seconds_ = -1;
};

}  // namespace setupcnv
