/*
 * Keeps a per-thread chain of the open scope objects: construction pushes a link, destruction pops
 * it, and OpenScopes walks outward from the innermost. Links must therefore be destroyed in
 * reverse order of construction.
 */
#include "errors/error_scope.h"

#include <vector>

namespace setupcnv {
namespace {

thread_local const ErrorScopeLink* innermost_scope = nullptr;

}  // namespace

ErrorScopeLink::ErrorScopeLink(DescribeFunction describe)
    : describe_(describe), outer_(innermost_scope) {
  innermost_scope = this;
}

ErrorScopeLink::~ErrorScopeLink() { innermost_scope = outer_; }

std::string ErrorScopeLink::OpenScopes() {
  std::vector<std::string> descriptions;
  for (const ErrorScopeLink* link = innermost_scope; link != nullptr && link->describe_ != nullptr;
       link = link->outer_)
    descriptions.push_back(link->describe_(*link));
  std::string joined;
  // Gathered innermost first, so read backwards: "b", "", "a" gives "a: b".
  for (auto it = descriptions.rbegin(); it != descriptions.rend(); ++it) {
    if (it->empty()) continue;
    if (!joined.empty()) joined += ": ";
    joined += *it;
  }
  return joined;
}

}  // namespace setupcnv
