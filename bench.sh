#!/usr/bin/env bash
# Installs what is missing, builds the benchmark program (Release) and runs it: Kura and
# SQLite doing the same work in one run, with the ratio of their times at the end. Extra
# arguments go to the program (for example --benchmark_filter=insert).
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKURA_BUILD_TESTS=OFF >/dev/null
cmake --build build/release --target kura_bench >&2
build/release/bench/kura_bench "$@"
