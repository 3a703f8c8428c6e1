#pragma once
// The environment that preloads the sync_faults shim into a run, with the
// fault it plants (see sync_faults.cpp): "EIO", "ENOSPC", "noop".

#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace setupcnv::testing {

using EnvironmentList = std::vector<std::pair<std::string, std::string>>;

inline EnvironmentList SyncFaultsEnvironment(std::string_view fault) {
  // A sanitized program refuses a preloaded library ahead of its runtime
  // unless told that this one is meant.
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::string asan_options = asan != nullptr ? std::string(asan) + ":" : std::string();
  asan_options += "verify_asan_link_order=0";
  return {{"LD_PRELOAD", SETUPCNV_SYNC_FAULTS_SHIM},
          {"SYNC_FAULTS", std::string(fault)},
          {"ASAN_OPTIONS", asan_options}};
}

// Sets `environment` in this process (a child about to start the run).
inline void ExportEnvironment(const EnvironmentList& environment) {
  for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace setupcnv::testing
