// run_unprivileged PROGRAM [ARGUMENT...]
// Runs PROGRAM as the tests' unprivileged user, so that a test in a terminal can
// put permission bits in its way. Exits with kNotRunnableUnprivileged when that
// user cannot be taken or may not run PROGRAM.

#include <unistd.h>

#include <cstdio>

#include "support/unprivileged_user.h"

int main(int argc, char** argv) {
  using setupcnv::testing::kNotRunnableUnprivileged;
  if (argc < 2) {
    std::fprintf(stderr, "usage: run_unprivileged PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  if (!setupcnv::testing::BecomeUnprivileged(argv[1])) {
    std::perror("run_unprivileged");
    return kNotRunnableUnprivileged;
  }
  execv(argv[1], argv + 1);
  std::perror("run_unprivileged");
  return 127;
}
