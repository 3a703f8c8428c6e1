#!/usr/bin/env bash
# The include check against a small tree and table of its own: what it must refuse, each
# reported where it is, and a new layer named in one row that the layers above may include.
set -euo pipefail
check="$(cd "$(dirname "$0")" && pwd)/check_includes.sh"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
cd "$tree"

put() {  # put FILE LINE...: FILE holds the LINEs
  mkdir -p "$(dirname "$1")"
  local file="$1"
  shift
  printf '%s\n' "$@" >"$file"
}

put table \
  "# folder target may include | and is included by" \
  "src/run      run      screen/terminal screen errors" \
  "tools/tool   tool     common errors" \
  "tools/common common   errors" \
  "src/engine   engine   errors | run tool" \
  "src/screen/terminal terminal screen errors" \
  "src/screen   screen   errors" \
  "src/errors   errors"
put src/run/main.cpp '#include "engine/engine.h"' '#include "screen/terminal/tty.h"' \
  '#include <vector>' '#include "main.h"'
put tools/tool/main.cpp '#include "common/tool.h"' '#include "engine/engine.h"'
put src/engine/engine.h '#include "errors/run_error.h"'
put src/screen/terminal/tty.h '#include "screen/console.h"'
put src/screen/console.h '#include "errors/run_error.h"'
put src/errors/run_error.h '#include <string>'

expect() {  # expect WHAT OUTPUT: the check's report on the tree as it stands
  local report status=0
  report="$(bash "$check" "$tree" table 2>&1)" || status=$?
  local clean=0 passed=0
  [[ -z "$2" ]] && clean=1
  ((status == 0)) && passed=1
  if [[ "$report" != "$2" || $clean -ne $passed ]]; then
    printf '%s: expected (status 0 only when empty)\n%s\ngot (status %d)\n%s\n' \
      "$1" "$2" "$status" "$report" >&2
    exit 1
  fi
}

expect "a tree that keeps to its table" ""

put src/screen/console.h '#include "screen/terminal/tty.h"' '#include "errors/run_error.h"'
put src/engine/engine.h '#include "run/sequence.h"' '#include "tool/tool.h"'
put src/errors/run_error.h '#include "elsewhere/x.h"'
put tools/common/tool.h '#include "engine/engine.h"'
put src/stray/x.cpp '#include "errors/run_error.h"'
expect "includes that go up or sideways, or out of the table" \
  'src/engine/engine.h:1: engine may not include "run/sequence.h"
src/engine/engine.h:2: engine may not include "tool/tool.h"
src/errors/run_error.h:1: "elsewhere/x.h" is in no layer of table
src/screen/console.h:1: screen may not include "screen/terminal/tty.h"
src/stray/x.cpp: in no layer of table
tools/common/tool.h:1: common may not include "engine/engine.h"'

rm -r src/stray src/engine tools/common/tool.h
put src/run/main.cpp '#include "screen/terminal/tty.h"'
put tools/tool/main.cpp '#include "common/tool.h"'
put src/screen/console.h '#include "errors/run_error.h"'
put src/errors/run_error.h '#include <string>'
put table \
  "src/run      run      screen/terminal screen errors" \
  "tools/tool   tool     common errors" \
  "tools/common common   errors" \
  "src/screen/terminal terminal screen errors" \
  "src/screen   screen   errors screen/terminal" \
  "src/errors   errors   nowhere"
expect "a table that allows a layer above or one it has no row for" \
  'table: screen allows screen/terminal, which is not below it
table: errors allows nowhere, which has no row'
