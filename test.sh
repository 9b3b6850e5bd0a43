#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless:
#   1. the Release build's test suites (CTest), with the check that no source
#      includes a header of a higher floor,
#   2. every test suite again, built by clang with AddressSanitizer and
#      UndefinedBehaviorSanitizer,
#   3. a short bounded run of each fuzz target (libFuzzer) from that same build.
# CTest runs each test program whole: all its tests in one process, from an
# empty folder with a private home (tests/run_whole.sh).
# FUZZ_SECONDS (default 10) sets the time given to each fuzz target; JOBS
# (default: the number of processors) the parallel build and test jobs.
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh
export QT_QPA_PLATFORM=offscreen
JOBS=${JOBS:-$(nproc)}

echo "== Release build and tests"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$JOBS"
ctest --test-dir build/release --output-on-failure -j "$JOBS"

echo "== Sanitizer build (clang, ASan + UBSan, fuzz instrumentation) and tests"
# One clang build serves the sanitizer run of every test suite and the fuzz
# targets.
ASAN_FOLDERS="imaging;documents;editor;library;output"
CC=clang CXX=clang++ cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGRINVALE_SANITIZE=ON \
  -DGRINVALE_FUZZ=ON -DGRINVALE_BENCH=OFF "-DGRINVALE_TEST_FOLDERS=$ASAN_FOLDERS" >/dev/null
ASAN_TARGETS=()
for folder in ${ASAN_FOLDERS//;/ }; do
  [[ -n $(find "tests/$folder" -maxdepth 1 -name '*.cpp' -print -quit 2>/dev/null) ]] && ASAN_TARGETS+=("test_$folder")
done
for src in tests/fuzz/fuzz_*.cpp; do
  [[ -e "$src" ]] && ASAN_TARGETS+=("$(basename "${src%.cpp}")")
done
cmake --build build/sanitize -j "$JOBS" --target "${ASAN_TARGETS[@]}"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# Left out under the sanitizers (they run in the Release stage): the tests that
# load a page into the embedded browser. The browser engine's library is built
# without RTTI and frees some of its own objects with a sized delete of another
# type, so ASan stops inside the engine (new-delete-type-mismatch under
# WebContentsAdapter::discard) and UBSan's vptr check stops when one of our
# event filters looks at an engine object, whatever our code does.
SANITIZER_SKIPPED=(
  HowToUse.TheTutorialLoadsAndItsLinksOpenWindows
  HowToUse.AWindowOpenedByALinkDoesNotKeepTheProgramRunning
  UploadPage.OurPageLoadsInTheEmbeddedBrowser
)
skipped=${SANITIZER_SKIPPED[*]}
GTEST_FILTER="-${skipped// /:}" ctest --test-dir build/sanitize --output-on-failure -j "$JOBS"

echo "== Fuzz targets"
FUZZ_SECONDS=${FUZZ_SECONDS:-10}
for target in build/sanitize/tests/fuzz/fuzz_*; do
  [[ -x "$target" ]] || continue
  name=$(basename "$target")
  corpus="build/sanitize/corpus/$name"
  mkdir -p "$corpus"
  seeds="tests/fuzz/seeds/${name#fuzz_}"
  echo "-- $name (${FUZZ_SECONDS}s)"
  if [[ -d "$seeds" ]]; then
    "$target" -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=2048 -print_final_stats=0 "$corpus" "$seeds" 2>build/sanitize/$name.log \
      || { tail -n 60 build/sanitize/$name.log; exit 1; }
  else
    "$target" -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=2048 -print_final_stats=0 "$corpus" 2>build/sanitize/$name.log \
      || { tail -n 60 build/sanitize/$name.log; exit 1; }
  fi
done
echo "All test stages passed."
