#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and UBSan, and runs each
# for SECONDS (default 60): ./fuzz.sh [SECONDS] [TARGET...]. Without TARGETs every target
# runs. Each run starts from the seed corpus and the kept regression inputs (fuzz/), copied
# into a scratch corpus under build/fuzz/corpus/ that grows from run to run, with the
# target's dictionary (fuzz/TARGET.dict) when it has one; findings go to
# build/fuzz/findings/TARGET/. Prints the executions per target; exits 1 when a target
# found a fault.
set -euo pipefail
cd "$(dirname "$0")"

seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  # Every target has a seed corpus of its name.
  for corpus in fuzz/corpus/*/; do targets+=("$(basename "$corpus")"); done
fi

scripts/install-deps.sh
missing=()
for package in clang libfuzzer-14-dev; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKURA_FUZZ=ON \
  -DKURA_BUILD_TESTS=OFF -DKURA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1
failed=0
results=()
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  findings=$build/findings/$target
  log=$build/logs/$target.log
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  for kept in fuzz/corpus/"$target" fuzz/regressions/"$target"; do
    [ -d "$kept" ] && cp -n "$kept"/* "$corpus"/ 2>/dev/null || true
  done
  echo "Fuzzing $target for $seconds s (log: $log)"
  options=(-max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 -print_final_stats=1 -artifact_prefix="$findings/")
  [ -f "fuzz/$target.dict" ] && options+=(-dict="fuzz/$target.dict")
  status=0
  nice -n 10 "$build/fuzz/fuzz_$target" "${options[@]}" "$corpus" >"$log" 2>&1 || status=$?
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  if [ "$status" -eq 0 ]; then
    verdict=ok
  else
    verdict="FAULT (see $log and $findings/)"
    failed=1
  fi
  results+=("$(printf '%-14s %12s executions in %s s (%s/s), corpus %s inputs  %s' "$target" "${executions:-?}" \
    "$seconds" "${rate:-?}" "$(find "$corpus" -type f | wc -l)" "$verdict")")
done

echo
printf '%s\n' "${results[@]}"
exit "$failed"
