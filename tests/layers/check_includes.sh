#!/usr/bin/env bash
# Holds the sources under src/ and tools/ to the layer table, cmake/layers.txt, which the build
# links by too: a file includes only its own layer and the layers its row allows. Also holds the
# table to its order (a layer allows only layers further down) and finds sources that no row
# covers. Prints every include that breaks the table, as file:line, and fails.
set -euo pipefail
root="${1:-$(dirname "$0")/../..}"
table="${2:-cmake/layers.txt}"
cd "$root"

declare -A allowed=() position=() folder_of=()
layers=()
while read -r folder target rest; do
  [[ -z "$folder" || "$folder" == \#* ]] && continue
  layer="${folder#*/}"
  position[$layer]=${#layers[@]}
  folder_of[$layer]="$folder"
  layers+=("$layer")
  uses="${rest%%|*}"
  allowed[$layer]="${allowed[$layer]:-} $uses"
  if [[ "$rest" == *"|"* ]]; then
    for user in ${rest#*|}; do allowed[$user]="${allowed[$user]:-} $layer"; done
  fi
done <"$table"

status=0
for layer in "${layers[@]}"; do
  for below in ${allowed[$layer]}; do
    if [[ -z "${position[$below]:-}" ]]; then
      echo "$table: $layer allows $below, which has no row" >&2
      status=1
    elif ((position[$below] <= position[$layer])); then
      echo "$table: $layer allows $below, which is not below it" >&2
      status=1
    fi
  done
done

# The layer whose name is the longest that starts `path` ("screen/terminal/tty.h" is in
# screen/terminal, not screen); empty when none does.
layer_named_by() {
  local best=""
  for layer in "${layers[@]}"; do
    [[ "$1" == "$layer"/* && ${#layer} -gt ${#best} ]] && best="$layer"
  done
  echo "$best"
}

# The layer that holds the file at `path`, by the folders of the rows.
layer_holding() {
  local best=""
  for layer in "${layers[@]}"; do
    [[ "$1" == "${folder_of[$layer]}"/* && ${#layer} -gt ${#best} ]] && best="$layer"
  done
  echo "$best"
}

while IFS= read -r -d '' file; do
  layer="$(layer_holding "$file")"
  if [[ -z "$layer" ]]; then
    echo "$file: in no layer of $table" >&2
    status=1
    continue
  fi
  line_number=0
  while IFS= read -r line; do
    line_number=$((line_number + 1))
    [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
    target="${BASH_REMATCH[1]}"
    # A name without a folder is the including file's own neighbour.
    [[ "$target" == */* ]] || continue
    target_layer="$(layer_named_by "$target")"
    if [[ -z "$target_layer" ]]; then
      echo "$file:$line_number: \"$target\" is in no layer of $table" >&2
      status=1
    elif [[ "$target_layer" != "$layer" && " ${allowed[$layer]} " != *" $target_layer "* ]]; then
      echo "$file:$line_number: $layer may not include \"$target\"" >&2
      status=1
    fi
  done <"$file"
done < <(find src tools -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
exit "$status"
