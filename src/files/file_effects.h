#pragma once
// Whether the file layer does what it is asked, or holds every change back:
// setupchk runs the run's own stages with nothing created, locked or written.

namespace setupcnv {

enum class FileEffects { kApply, kHoldBack };

}  // namespace setupcnv
