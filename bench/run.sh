#!/usr/bin/env bash
# Builds the Release configuration with the benchmarks and runs every
# benchmark program (bench/bench_*.cpp). The comparison programs some of them
# time against (imagemagick, libvips-tools, libjpeg-turbo-progs) are installed
# first when missing. Extra arguments go to every benchmark program, e.g.
#   bench/run.sh --benchmark_filter=Thumbnail
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh

TOOLS=(imagemagick libvips-tools libjpeg-turbo-progs)
missing=()
for p in "${TOOLS[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

BUILD=build/bench
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGRINVALE_BENCH=ON -DGRINVALE_TESTS=OFF >/dev/null
status=0
# Keep going past a program that fails to build so the others still run;
# the script then still ends in failure.
if ! cmake --build "$BUILD" -j "$(nproc)" -- -k 0; then
  echo "Some targets failed to build; running the benchmark programs that did." >&2
  status=1
fi

export QT_QPA_PLATFORM=offscreen
found=0
for program in "$BUILD"/bench/bench_*; do
  [[ -x "$program" && -f "$program" ]] || continue
  found=1
  echo "== $(basename "$program")"
  "$program" "$@" || status=1
done
if [[ $found -eq 0 ]]; then
  echo "No benchmark programs were built." >&2
  exit 1
fi
exit $status
