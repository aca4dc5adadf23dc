#!/usr/bin/env bash
# Installs what is missing, builds the release binaries, prepares the working directory
# work/ (the Quest table) and starts questlist there: the window when a display is
# available, otherwise the same run without a window, printing the sorted list. Without
# --site, questlist serves the sample quest site itself on the loopback interface.
# Extra arguments go to questlist: `--site URL` for the window; `questlist run` options
# (--site, --hr, --today, --sort, --tsv) without a display.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKURA_BUILD_TESTS=OFF >/dev/null
cmake --build build/release --target questlist kura >&2

# The working directory holds the Quest table, made once from its field list (one
# NAME:TYPE[:SIZE] per line) and kept from run to run, and the window's HR.txt.
work=work
kura=build/release/tools/kura/kura
questlist="$PWD/build/release/app/questlist"
mkdir -p "$work"
if ! "$kura" info "$work/Quest" >/dev/null 2>&1; then
  fields=()
  while IFS= read -r field || [ -n "$field" ]; do
    if [ -n "$field" ]; then fields+=(--field "$field"); fi
  done < samples/quest.fields
  "$kura" create "$work/Quest" "${fields[@]}"
fi

cd "$work"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$questlist" "$@"
fi
# Without options the colours compare with HR 40 on the sample date 2026-12-10, the day
# the sample pages' event dates are written against.
if [ $# -eq 0 ]; then set -- --hr 40 --today 2026-12-10; fi
exec "$questlist" run "$@"
