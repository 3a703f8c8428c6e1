#!/usr/bin/env bash
# Holds the sources to the layer table: a folder includes only itself and the folders below it
# that its row names. src/screen/terminal has a row of its own, above src/screen: it is the
# device behind screen's ConsoleDevice, and only the run sets it up. Prints every include that
# breaks the table, as file:line, and fails.
set -euo pipefail
root="${1:-$(dirname "$0")/../..}"
cd "$root"

declare -A allowed=(
  [run]="run process record config screen/terminal screen files charset errors"
  [process]="process screen files errors"
  [record]="record config files errors"
  [config]="config files errors"
  [screen/terminal]="screen/terminal screen charset errors"
  [screen]="screen charset errors"
  [files]="files charset errors"
  [charset]="charset"
  [errors]="errors"
  [tools]="common record config files charset errors"
)

# The layer of a path under src/ (or of an include, which names one from src/): its first
# folder, or screen/terminal for the terminal's own.
layer_of() {
  case "$1" in
    screen/terminal/*) echo screen/terminal ;;
    *) echo "${1%%/*}" ;;
  esac
}

status=0
while IFS= read -r -d '' file; do
  case "$file" in
    src/*) layer="$(layer_of "${file#src/}")" ;;
    tools/*) layer=tools ;;
  esac
  line_number=0
  while IFS= read -r line; do
    line_number=$((line_number + 1))
    [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
    target="${BASH_REMATCH[1]}"
    # A name without a folder is the including file's own neighbour.
    [[ "$target" == */* ]] || continue
    target_layer="$(layer_of "$target")"
    if [[ " ${allowed[$layer]:-} " != *" $target_layer "* ]]; then
      echo "$file:$line_number: $layer may not include \"$target\"" >&2
      status=1
    fi
  done <"$file"
done < <(find src tools -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
exit "$status"
