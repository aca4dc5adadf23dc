#!/usr/bin/env bash
# Runs "questlist extract" over the eleven sample pages, in the order README.md lists
# them, at HR 40 on 2026-12-10, and compares the rows with the counts README.md
# documents: per page and in total, the quest rows, dropped and stored rows, and among
# the stored rows the red and blue conditions and the red quest names. It also checks
# that every row came out whole: fourteen columns, a numeric level, a time limit in
# minutes, amounts that start with a number, no tags and no unconvertible bytes.
#
# Usage: check_extract.sh QUESTLIST SITE_DIR
set -euo pipefail

questlist=$1
site=$2
readme="$site/README.md"

mapfile -t pages < <(awk -F' *[|] *' '$2 ~ /^questkai.*[.]htm$/ { print $2 }' "$readme")
if (( ${#pages[@]} != 11 )); then
  echo "expected eleven pages in $readme, found ${#pages[@]}" >&2
  exit 1
fi

output=$(mktemp)
trap 'rm -f "$output"' EXIT
(cd "$site/lanthor/quest" && "$questlist" extract --hr 40 --today 2026-12-10 "${pages[@]}") >"$output"

# Output rows belong to the pages in order: the first "quest rows" lines to the first
# page, and so on.
LC_ALL=C awk -F'\t' '
  FNR == NR {
    if (split($0, f, / *[|] */) < 10 || (f[2] !~ /^questkai/ && f[2] != "total")) next
    key = (f[2] == "total") ? "total" : ++pages
    name[key] = f[2]; want[key, "rows"] = f[4]; want[key, "dropped"] = f[5]
    want[key, "stored"] = f[6]; want[key, "red"] = f[7]; want[key, "blue"] = f[8]
    want[key, "name red"] = f[9]
    next
  }
  {
    while (page < pages && seen >= boundary) { ++page; boundary += want[page, "rows"] }
    ++seen
    k = (seen <= boundary) ? page : "beyond"
    ++got[k, "rows"]; ++got["total", "rows"]
    if (NF != 14 || $1 !~ /^[0-9]+$/ || $4 !~ /^[0-9]+分$/ || $6 !~ /^[0-9]+z/ || $7 + 0 <= 0 ||
        $8 !~ /^[0-9]/ || $9 + 0 <= 0 || $0 ~ /[<>?]/ ||
        ($12 != "stored" && $12 != "dropped") || $13 !~ /^(red|blue|none)$/ || $14 !~ /^(red|blue|none)$/) {
      printf "malformed row %d: %s\n", seen, $0; bad = 1
    }
    if ($12 == "dropped") { ++got[k, "dropped"]; ++got["total", "dropped"]; next }
    ++got[k, "stored"]; ++got["total", "stored"]
    if ($13 == "red") { ++got[k, "red"]; ++got["total", "red"] }
    if ($13 == "blue") { ++got[k, "blue"]; ++got["total", "blue"] }
    if ($14 == "red") { ++got[k, "name red"]; ++got["total", "name red"] }
  }
  END {
    n = split("rows,dropped,stored,red,blue,name red", what, ",")
    for (p = 1; p <= pages + 1; ++p) {
      key = (p <= pages) ? p : "total"
      for (i = 1; i <= n; ++i) {
        if (got[key, what[i]] + 0 != want[key, what[i]] + 0) {
          printf "%s: %s %d, README says %d\n", name[key], what[i], got[key, what[i]], want[key, what[i]]
          bad = 1
        }
      }
    }
    if (got["beyond", "rows"] > 0) { printf "%d rows beyond the documented ones\n", got["beyond", "rows"]; bad = 1 }
    if (!bad) printf "%d pages, %d rows: counts match README.md\n", pages, got["total", "rows"]
    exit bad
  }
' "$readme" "$output"
