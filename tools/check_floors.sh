#!/usr/bin/env bash
# Fails when a source file includes a header of a higher floor.
# The floors, bottom up, are the GRINVALE_FLOORS list of src/CMakeLists.txt;
# each folder src/<floor>/ may include its own headers and those of the
# floors below it. A form (ui_<Name>.h from resources/forms/<Name>.ui) counts
# with the headers of the custom widgets it names. The imaging floor includes
# no Qt header at all.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

read -r -a floors < <(sed -n 's/^ *set(GRINVALE_FLOORS \(.*\))/\1/p' src/CMakeLists.txt)
if (( ${#floors[@]} == 0 )); then
  echo "check_floors: no GRINVALE_FLOORS list in src/CMakeLists.txt" >&2
  exit 2
fi
declare -A rank
for i in "${!floors[@]}"; do rank[${floors[$i]}]=$i; done

# floor_of HEADER DIR: sets $to to the floor a quoted include names, or to
# nothing when it is not one of ours (a third-party or generated header).
# DIR is the including file's folder, relative to the checkout.
floor_of() {
  local header=$1 dir=$2 part
  local -a parts=()
  to=
  if [[ $header == */* && -n ${rank[${header%%/*}]+x} && -e src/$header ]]; then
    to=${header%%/*}
    return
  fi
  # Relative to the including file: fold "." and ".." by hand.
  IFS=/ read -r -a parts <<<"$dir/$header"
  local -a kept=()
  for part in "${parts[@]}"; do
    case $part in
      . | "") ;;
      ..) ((${#kept[@]} > 0)) && unset 'kept[-1]' ;;
      *) kept+=("$part") ;;
    esac
  done
  if ((${#kept[@]} > 2)) && [[ ${kept[0]} == src && -n ${rank[${kept[1]}]+x} ]]; then
    local IFS=/
    [[ -e "${kept[*]}" ]] && to=${kept[1]}
  fi
  return 0
}

failures=0
report() {
  echo "$1" >&2
  failures=$((failures + 1))
}

for floor in "${floors[@]}"; do
  [[ -d src/$floor ]] || continue
  while IFS=: read -r file line text; do
    dir=${file%/*}
    if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      header=${BASH_REMATCH[1]}
      headers=("$header")
      if [[ $header =~ ^ui_(.+)\.h$ && -e resources/forms/${BASH_REMATCH[1]}.ui ]]; then
        mapfile -t headers < <(sed -n 's/.*<header[^>]*>\([^<]*\)<\/header>.*/\1/p' \
          "resources/forms/${BASH_REMATCH[1]}.ui")
        dir=src
      fi
      for h in "${headers[@]}"; do
        floor_of "$h" "$dir"
        if [[ -n $to ]] && (( rank[$to] > rank[$floor] )); then
          report "$file:$line: includes $h ($to is above $floor)"
        fi
      done
    elif [[ $floor == imaging && $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<Q ]]; then
      report "$file:$line: includes a Qt header (imaging uses no Qt)"
    fi
  done < <(grep -rn --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include' "src/$floor" | sort || true)
done

if (( failures > 0 )); then
  echo "check_floors: $failures include(s) run up a floor (order: ${floors[*]})" >&2
  exit 1
fi
echo "check_floors: every include keeps to its floor (${floors[*]})"
