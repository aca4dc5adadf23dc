#!/usr/bin/env bash
# Installs what is missing, builds the benchmark programs (Release) and runs one:
#   ./bench.sh [ARGS...]            Kura and SQLite doing the same work in one run, with the
#                                   ratio of their times at the end
#   ./bench.sh questlist [ARGS...]  questlist's whole run over the sample site on loopback
# ARGS go to the program (for example --benchmark_filter=insert).
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKURA_BUILD_TESTS=OFF >/dev/null
program=kura_bench
if [ "${1:-}" = questlist ]; then
  program=questlist_bench
  shift
fi
cmake --build build/release --target "$program" >&2
build/release/bench/"$program" "$@"
