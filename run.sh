#!/usr/bin/env bash
# Installs what is missing, builds a Release build and starts Grinvale.
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target grinvale
exec build/release/src/grinvale "$@"
