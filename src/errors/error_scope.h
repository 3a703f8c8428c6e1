#pragma once
// Error scopes: what a statement is working on, told to any error raised while
// it does, without a catch on the way. The run names the setup line it reads,
// the conversion the columns it reads; an error raised inside both then says
// "SETUP.TXT:3: columns 229-230 (race number) ..." however deep it arose.

#include <string>
#include <utility>

namespace setupcnv {

class ErrorScopeLink {
 public:
  ErrorScopeLink(const ErrorScopeLink&) = delete;
  ErrorScopeLink& operator=(const ErrorScopeLink&) = delete;

  // The descriptions of the scopes now open, outermost first, joined by ": ";
  // empty descriptions are left out, and so is every scope opened before the
  // innermost UnscopedErrors.
  static std::string OpenScopes();

 protected:
  using DescribeFunction = std::string (*)(const ErrorScopeLink& link);
  // Without `describe`, the link hides the scopes outside it.
  explicit ErrorScopeLink(DescribeFunction describe);
  ~ErrorScopeLink();

 private:
  DescribeFunction describe_;
  const ErrorScopeLink* outer_;
};

// `describe` returns the description, written as a message shows it (a name or
// a file's bytes escaped by errors/escape.h); it runs only when an error is
// raised, so an open scope costs next to nothing.
template <typename Describe>
class ErrorScope final : public ErrorScopeLink {
 public:
  explicit ErrorScope(Describe describe) : ErrorScopeLink(&Call), describe_(std::move(describe)) {}

 private:
  static std::string Call(const ErrorScopeLink& link) {
    return static_cast<const ErrorScope&>(link).describe_();
  }
  Describe describe_;
};

// While one lives, an error names none of the scopes opened before it. For
// work done late on behalf of earlier statements: records gathered while
// earlier lines were read and written out now belong to none of the lines
// being read now.
class UnscopedErrors final : public ErrorScopeLink {
 public:
  UnscopedErrors() : ErrorScopeLink(nullptr) {}
};

}  // namespace setupcnv
