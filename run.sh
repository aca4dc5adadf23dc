#!/usr/bin/env bash
# Installs what is missing, builds the release binaries, prepares the working directory
# work/ (the Quest table) and runs questlist's page logic over the sample quest site,
# printing every row it extracts. Extra arguments go to `questlist extract` (for example
# --hr 25 --today 2026-12-24).
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKURA_BUILD_TESTS=OFF >/dev/null
cmake --build build/release --target questlist kura >&2

# The working directory holds the Quest table, made once from its field list (one
# NAME:TYPE[:SIZE] per line) and kept from run to run.
work=work
kura=build/release/tools/kura/kura
mkdir -p "$work"
if ! "$kura" info "$work/Quest" >/dev/null 2>&1; then
  fields=()
  while IFS= read -r field || [ -n "$field" ]; do
    if [ -n "$field" ]; then fields+=(--field "$field"); fi
  done < samples/quest.fields
  "$kura" create "$work/Quest" "${fields[@]}"
fi

# The pages in the order the run fetches them.
site=samples/site/lanthor/quest
pages=(sn sk hn en df ta ft sp rd wn gn)
files=()
for page in "${pages[@]}"; do files+=("$site/questkai${page}_l.htm"); done

if [ $# -eq 0 ]; then set -- --hr 40 --today 2026-12-10; fi
build/release/app/questlist extract "$@" "${files[@]}"
