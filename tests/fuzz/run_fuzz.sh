#!/bin/sh
# Runs every fuzz target at once for the given number of seconds, each on its
# committed corpus (tests/fuzz/corpus/<target>, only read) and on its own
# working corpus in the build tree (kept from run to run). Afterwards the
# inputs that reach something the committed corpus does not are merged into it,
# and a table gives each target's executions. Fails if any target found a fault:
# the input is then saved next to its working corpus.
#
#   run_fuzz.sh <fuzz build directory> <seconds>
set -u

build=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$build/tests/fuzz/long

# An input longer than its target can use only costs time. The key decoder
# reads at most about a thousand bytes; the line editor takes one or two bytes
# a key, and 800 bytes fill its line to the limit; a name past 129 characters
# is refused at once; a number's reading has nothing new to show past a few
# dozen characters; a setup line is read no further than column 230; the text
# reader repeats its input, so a short one still reaches the line limit.
max_len() {
  case $1 in
    numeric_value) echo 128 ;;
    convert_setup_line) echo 300 ;;
    dos_name) echo 300 ;;
    key_decoder) echo 1200 ;;
    line_editor) echo 800 ;;
    *) echo 1024 ;;
  esac
}

# Every <target>_fuzz.cpp here is a target.
targets=$(cd "$here" && ls *_fuzz.cpp | sed 's/_fuzz\.cpp$//')
for target in $targets; do
  mkdir -p "$work/$target/corpus"
  rm -f "$work/$target/crash-"* "$work/$target/timeout-"* "$work/$target/oom-"*
  "$build/tests/fuzz/${target}_fuzz" -max_total_time="$seconds" -max_len="$(max_len "$target")" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/$target/" \
    "$work/$target/corpus" "$here/corpus/$target" >"$work/$target/run.log" 2>&1 &
done
wait

status=0
printf '%-14s %14s %10s %8s %s\n' target executions "per second" added finding
for target in $targets; do
  log=$work/$target/run.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  finding=$(ls "$work/$target/" | grep -E '^(crash|timeout|oom|leak|slow-unit)-' | head -n 1)
  [ -n "$finding" ] && status=1
  before=$(ls "$here/corpus/$target" | wc -l)
  "$build/tests/fuzz/${target}_fuzz" -merge=1 -max_len="$(max_len "$target")" \
    "$here/corpus/$target" "$work/$target/corpus" >"$work/$target/merge.log" 2>&1 || status=1
  added=$(($(ls "$here/corpus/$target" | wc -l) - before))
  printf '%-14s %14s %10s %8s %s\n' "$target" "${runs:-?}" "${rate:-?}" "$added" \
    "${finding:+$work/$target/$finding (see run.log)}"
done
echo "committed corpus: $(find "$here/corpus" -type f | wc -l) files," \
  "$(find "$here/corpus" -type f -exec cat {} + | wc -c) bytes"
exit $status
