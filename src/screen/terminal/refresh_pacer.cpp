/*
 * Starts an interval at the first held change, then consults the clock at every eighth further
 * change.
 */
#include "screen/terminal/refresh_pacer.h"

namespace setupcnv {

bool RefreshPacer::Changed() {
  if (!held_) {
    Hold();
    return false;
  }
  if (++changes_unclocked_ < kChangesPerClockRead) return false;
  changes_unclocked_ = 0;
  return Due();
}

void RefreshPacer::Hold() {
  held_ = true;
  held_since_ = now_();
  changes_unclocked_ = 0;
}

}  // namespace setupcnv
