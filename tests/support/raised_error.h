#pragma once
// Which run-time error an operation raised: the one question most error tests
// ask, answered the same way everywhere (the fuzz targets use it too, so this
// needs nothing but the error type).

#include <utility>

#include "errors/run_error.h"

namespace setupcnv::testing {

// The number of the RunError `operation` raised; 0 when it returned. Any other
// exception goes on to the caller, as a fault of its own.
template <typename Operation>
int RaisedError(Operation&& operation) {
  try {
    std::forward<Operation>(operation)();
  } catch (const RunError& raised) {
    return raised.number();
  }
  return 0;
}

}  // namespace setupcnv::testing
