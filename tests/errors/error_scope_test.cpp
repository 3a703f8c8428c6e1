/*
 * Checks how open scopes add up to the place an error names. Scopes register when constructed and
 * go when destroyed, so the tests steer them by block and lambda, raise inside WhereRaised and
 * compare the `where` it returns. An UnscopedErrors cuts off what was opened before it, and each
 * thread has its own scopes.
 */
#include "errors/error_scope.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "errors/run_error.h"

namespace setupcnv {
namespace {

// The `where` of the error `raise` raised; "(nothing raised)" when it returned.
template <typename Raise>
std::string WhereRaised(Raise&& raise) {
  try {
    raise();
  } catch (const RunError& error) {
    // Scopes opened inside `raise` are already destroyed when this handler runs, so the place must
    // have been put together at the time of raising.
    return error.context().where;
  }
  return "(nothing raised)";
}

TEST(ErrorScopeTest, AnErrorNamesEveryOpenScopeOutermostFirst) {
  struct Case {
    std::string name;
    ErrorContext context;
    std::string where;
  };
  const Case cases[] = {
      {"the scopes alone", {}, "SETUP.TXT:3: columns 229-230"},
      {"the raising statement's own place last",
       {"\"-%\"", ""},
       "SETUP.TXT:3: columns 229-230: \"-%\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorScope line([] { return std::string("SETUP.TXT:3"); });
    ErrorScope unnamed([] { return std::string(); });  // adds nothing, not even ": "
    EXPECT_EQ(WhereRaised([&] {
                // Opened inside the lambda, after the two outside it, so it comes last among the
                // scopes.
                ErrorScope columns([] { return std::string("columns 229-230"); });
                RaiseError(error::kTypeMismatch, c.context);
              }),
              c.where);
  }
}

TEST(ErrorScopeTest, AScopeClosesWhenLeftNormallyOrByTheError) {
  ErrorScope outer([] { return std::string("outer"); });
  {
    ErrorScope left([] { return std::string("left normally"); });
  }
  EXPECT_EQ(WhereRaised([] {
              ErrorScope inner([] { return std::string("inner"); });
              RaiseError(error::kFileNotFound);
            }),
            "outer: inner");
  // The error left `inner` on its way out.
  EXPECT_EQ(ErrorScopeLink::OpenScopes(), "outer");
  // A second error confirms it: had `inner` stayed open, this would read "outer: inner".
  EXPECT_EQ(WhereRaised([] { RaiseError(error::kFileNotFound); }), "outer");
}

// Records gathered while earlier lines were read are written while a later
// line is read: their write's failure must not be told as that line's.
TEST(ErrorScopeTest, UnscopedErrorsHideTheScopesOutsideThemUntilTheyClose) {
  ErrorScope line([] { return std::string("SETUP.TXT:9"); });
  EXPECT_EQ(WhereRaised([] {
              UnscopedErrors unscoped;
              RaiseError(error::kDiskFull, {"racesetu.fil", ""});
            }),
            "racesetu.fil");
  EXPECT_EQ(WhereRaised([] {
              UnscopedErrors unscoped;
              ErrorScope inner([] { return std::string("inner"); });
              RaiseError(error::kDiskFull);
            }),
            "inner");
  // Both UnscopedErrors have closed by now, so the line's scope, open all along, counts again.
  EXPECT_EQ(WhereRaised([] { RaiseError(error::kDiskFull); }), "SETUP.TXT:9");
}

TEST(ErrorScopeTest, DescribesOnlyWhenRaisedAndAsThingsStandThen) {
  int descriptions = 0;
  int line_number = 1;
  ErrorScope line([&] {
    ++descriptions;
    return "SETUP.TXT:" + std::to_string(line_number);
  });
  // Changed after the scope was opened: a text made at opening would say 1, not 7.
  line_number = 7;
  EXPECT_EQ(descriptions, 0);
  EXPECT_EQ(WhereRaised([] { RaiseError(error::kTypeMismatch); }), "SETUP.TXT:7");
  EXPECT_EQ(descriptions, 1);
}

TEST(ErrorScopeTest, ScopesBelongToTheirThread) {
  ErrorScope here([] { return std::string("this thread"); });
  std::string there;
  std::thread other([&] {
    there = WhereRaised([] {
      ErrorScope own([] { return std::string("other thread"); });
      RaiseError(error::kFileNotFound);
    });
  });
  // The join must come before `there` is read, as the other thread writes it.
  other.join();
  EXPECT_EQ(there, "other thread");
  EXPECT_EQ(ErrorScopeLink::OpenScopes(), "this thread");
}

}  // namespace
}  // namespace setupcnv
