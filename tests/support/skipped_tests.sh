#!/bin/sh
# skipped_tests.sh BUILD_DIR
# Lists the tests of the last ctest run in BUILD_DIR that were skipped, each with
# the reason it gave, which ctest's own summary leaves out: a Google Test skip
# gives its message after "Skipped", a script its line "skipped: ...". A skip
# without a reason is listed as such, so that it can be given one.
log="${1:?usage: skipped_tests.sh BUILD_DIR}/Testing/Temporary/LastTest.log"
[ -r "$log" ] || exit 0
awk '
  function report() {
    if (!skipped) return
    if (!shown) print "Skipped tests, and why:"
    shown = 1
    print "  " name ": " (reason == "" ? "(no reason given)" : reason)
  }
  /^[0-9]+\/[0-9]+ Testing: / {
    report()
    name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name)
    skipped = 0; reason = ""; in_reason = 0
    next
  }
  in_reason && (/^$/ || /^\[  SKIPPED \]/) { in_reason = 0 }
  in_reason { reason = reason (reason == "" ? "" : " ") $0; next }
  /: Skipped$/ { skipped = 1; in_reason = 1; next }
  /^\[  SKIPPED \]/ { skipped = 1; next }
  /^skipped: / { skipped = 1; if (reason == "") { reason = $0; sub(/^skipped: /, "", reason) } }
  END { report() }
' "$log"
