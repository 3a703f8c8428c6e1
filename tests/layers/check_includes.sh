#!/usr/bin/env bash
# Holds the sources to the layer table: a folder includes only itself and the folders below it
# that its row names. Prints every include that breaks it, as file:line, and fails.
set -euo pipefail
root="${1:-$(dirname "$0")/../..}"
cd "$root"

declare -A allowed=(
  [run]="run process record config screen files charset errors"
  [process]="process screen files errors"
  [record]="record config files errors"
  [config]="config files errors"
  [screen]="screen charset errors"
  [files]="files errors"
  [charset]="charset"
  [errors]="errors"
  [tools]="common record config files charset errors"
)

status=0
while IFS= read -r -d '' file; do
  case "$file" in
    src/*) layer="${file#src/}"; layer="${layer%%/*}" ;;
    tools/*) layer=tools ;;
  esac
  line_number=0
  while IFS= read -r line; do
    line_number=$((line_number + 1))
    [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
    target="${BASH_REMATCH[1]}"
    # A name without a folder is the including file's own neighbour.
    [[ "$target" == */* ]] || continue
    target_layer="${target%%/*}"
    if [[ " ${allowed[$layer]:-} " != *" $target_layer "* ]]; then
      echo "$file:$line_number: $layer may not include \"$target\"" >&2
      status=1
    fi
  done <"$file"
done < <(find src tools -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
exit "$status"
