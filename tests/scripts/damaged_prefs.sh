#!/usr/bin/env bash
# The game starts on a damaged preference file: the file is moved aside with its bytes
# kept, the script runs on a fresh store, and what it writes is there on the next start.
set -u
hunt="$1"; data="$2"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
head -c 4096 /dev/urandom > "$tmp/prefs.sqlite"
cp "$tmp/prefs.sqlite" "$tmp/original"
printf 'expect pref totalCoins 0\npref totalCoins 42\nframes 1\nexpect value scene "HarnessDemo"\n' > "$tmp/a.hunt"
"$hunt" --headless --data "$data" --scene HarnessDemo --prefs "$tmp/prefs.sqlite" --script "$tmp/a.hunt" 2>"$tmp/err" \
    || { echo "the game did not start on a damaged store"; cat "$tmp/err"; exit 1; }
moved=$(ls "$tmp"/prefs.sqlite.damaged-* 2>/dev/null | head -1)
[ -n "$moved" ] || { echo "the damaged file was not moved aside"; exit 1; }
cmp -s "$moved" "$tmp/original" || { echo "the damaged file's bytes were not kept"; exit 1; }
grep -q "damaged" "$tmp/err" || { echo "no message about the damaged store"; cat "$tmp/err"; exit 1; }
printf 'expect pref totalCoins 42\n' > "$tmp/b.hunt"
"$hunt" --headless --data "$data" --scene HarnessDemo --prefs "$tmp/prefs.sqlite" --script "$tmp/b.hunt" 2>/dev/null \
    || { echo "the fresh store lost its value"; exit 1; }
echo "damaged store moved aside to $(basename "$moved"); fresh store kept its value"
