#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless:
#   1. the Release build's test suites (CTest),
#   2. the imaging, documents and library suites built with AddressSanitizer and
#      UndefinedBehaviorSanitizer (SANITIZE_ALL=1: every suite),
#   3. a short bounded run of each fuzz target (clang libFuzzer).
# FUZZ_SECONDS (default 10) sets the time given to each fuzz target.
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh
export QT_QPA_PLATFORM=offscreen
JOBS=$(nproc)

echo "== Release build and tests"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$JOBS"
ctest --test-dir build/release --output-on-failure -j "$JOBS"

echo "== Sanitizer build (ASan + UBSan) and tests"
# By default the sanitizer stage covers the folders whose code parses outside
# input and runs worker threads (imaging, documents, library); SANITIZE_ALL=1
# runs every suite under the sanitizers.
if [[ "${SANITIZE_ALL:-0}" == "1" ]]; then
  ASAN_FOLDERS="imaging;documents;editor;library;output"
else
  ASAN_FOLDERS="imaging;documents;library"
fi
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGRINVALE_SANITIZE=ON -DGRINVALE_BENCH=OFF \
  "-DGRINVALE_TEST_FOLDERS=$ASAN_FOLDERS" >/dev/null
ASAN_TARGETS=()
for folder in ${ASAN_FOLDERS//;/ }; do
  [[ -n $(find "tests/$folder" -maxdepth 1 -name '*.cpp' -print -quit 2>/dev/null) ]] && ASAN_TARGETS+=("test_$folder")
done
cmake --build build/asan -j "$JOBS" --target "${ASAN_TARGETS[@]}"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build/asan --output-on-failure -j "$JOBS"

echo "== Fuzz targets"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRINVALE_FUZZ=ON \
  -DGRINVALE_GUI=OFF -DGRINVALE_TESTS=OFF -DGRINVALE_BENCH=OFF >/dev/null
cmake --build build/fuzz -j "$JOBS"
FUZZ_SECONDS=${FUZZ_SECONDS:-10}
for target in build/fuzz/tests/fuzz/fuzz_*; do
  [[ -x "$target" ]] || continue
  name=$(basename "$target")
  corpus="build/fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds="tests/fuzz/seeds/${name#fuzz_}"
  echo "-- $name (${FUZZ_SECONDS}s)"
  if [[ -d "$seeds" ]]; then
    "$target" -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=2048 -print_final_stats=0 "$corpus" "$seeds" 2>build/fuzz/$name.log \
      || { tail -n 60 build/fuzz/$name.log; exit 1; }
  else
    "$target" -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=2048 -print_final_stats=0 "$corpus" 2>build/fuzz/$name.log \
      || { tail -n 60 build/fuzz/$name.log; exit 1; }
  fi
done
echo "All test stages passed."
