#!/usr/bin/env bash
# Shows that tools/check_floors.sh fails on each way a floor can reach up
# and passes on what keeps to the floors: each case is planted in a fresh
# copy of src/ (and the forms the check reads), checked, and taken out again.
set -euo pipefail
cd "$(dirname "$0")/.."
checkout=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tools" "$work/resources"
cp -r src "$work/src"
cp -r resources/forms "$work/resources/forms"
cp tools/check_floors.sh "$work/tools/"

failures=0
# expect pass|fail WHAT FILE TEXT: appends TEXT to FILE of the copy, runs the
# check there and puts FILE back as it was.
expect() {
  local want=$1 what=$2 file=$3 text=$4 got
  local had=0
  [[ -e $work/$file ]] && had=1 && cp "$work/$file" "$work/$file.orig"
  printf '%s\n' "$text" >>"$work/$file"
  if ROOT=$work "$work/tools/check_floors.sh" >"$work/out" 2>&1; then got=pass; else got=fail; fi
  if ((had)); then mv "$work/$file.orig" "$work/$file"; else rm -f "$work/$file"; fi
  if [[ $got != "$want" ]]; then
    echo "FAIL: $what: the check gave $got, expected $want" >&2
    sed 's/^/    /' "$work/out" >&2
    failures=$((failures + 1))
  else
    echo "ok: $what ($got)"
  fi
}

expect pass "the tree as it is" src/output/CMakeLists.txt ''

# Includes.
expect fail "quoted include of a higher floor" src/output/Planted.cpp '#include "editor/Unit1.h"'
expect fail "angle-bracket include of a higher floor" src/output/Planted.cpp '#include <editor/Unit1.h>'
expect fail "include that climbs through .. from its own floor" src/output/Planted.h '#include "output/../editor/Unit1.h"'
expect fail "include relative to the including file" src/library/Planted.cpp '#include "../output/ExportFormUnit.h"'
expect fail "angle include that climbs through .." src/documents/Planted.cpp '#  include <views/../library/ImageFrameUnit.h>'
expect fail "Qt header in imaging" src/imaging/Planted.cpp '#include <QString>'
expect pass "include of a lower floor, either kind" src/output/Planted.cpp \
  $'#include <documents/Mail.h>\n#include "views/LayerView.h"\n#include "../library/ImageFrameUnit.h"\n#include <QString>\n#include <vector>'

# Links in a floor's own CMakeLists.txt, and in the top one.
expect fail "a floor links a higher one" src/output/CMakeLists.txt \
  'target_link_libraries(grinvale_output PUBLIC grinvale_editor)'
expect fail "link spread over lines" src/library/CMakeLists.txt \
  $'target_link_libraries(grinvale_library\n  PRIVATE\n    Qt6::Core grinvale_gui)'
expect fail "a floor's second target links a higher one" src/output/CMakeLists.txt \
  'target_link_libraries(grinvale_web PRIVATE grinvale_editor)'
expect fail "a floor depends on a higher one" src/views/CMakeLists.txt \
  'add_dependencies(grinvale_views grinvale_library)'
expect fail "a floor reads a higher floor's folder" src/documents/CMakeLists.txt \
  'target_include_directories(grinvale_documents PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../editor)'
expect fail "the top file links a floor upward" src/CMakeLists.txt \
  'target_link_libraries(grinvale_views PRIVATE grinvale_output)'
expect pass "a floor links a lower one" src/output/CMakeLists.txt \
  $'# target_link_libraries(grinvale_output PUBLIC grinvale_editor) is not allowed\ntarget_link_libraries(grinvale_output PRIVATE grinvale_documents Qt6::Core)'

if ((failures > 0)); then
  echo "check_floors_test: $failures case(s) wrong" >&2
  exit 1
fi
echo "check_floors_test: the floor check catches every planted case"
