#!/usr/bin/env bash
# The game starts on a damaged store in its own folder: the file is moved aside with its
# bytes kept, the script runs on a fresh store, and what it writes is there on the next
# start. The same bytes in a file the player names with --prefs are not the game's to
# move: the game refuses them with exit 2 and leaves the file as it was.
set -u
hunt="$1"; data="$2"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_DATA_HOME="$tmp/home"
store="$XDG_DATA_HOME/hunt/prefs.sqlite"
mkdir -p "$XDG_DATA_HOME/hunt"
head -c 4096 /dev/urandom > "$store"
cp "$store" "$tmp/original"
cp "$store" "$tmp/named.sqlite"
printf 'expect pref totalCoins 0\npref totalCoins 42\nframes 1\nexpect value scene "HarnessDemo"\n' > "$tmp/a.hunt"

"$hunt" --headless --data "$data" --scene HarnessDemo --prefs "$tmp/named.sqlite" --script "$tmp/a.hunt" >"$tmp/out" 2>&1
code=$?
[ "$code" -eq 2 ] || { echo "a named file that is not a store: exit $code, not 2"; cat "$tmp/out"; exit 1; }
grep -q "hunt: --prefs '$tmp/named.sqlite' is not a preference store of this game" "$tmp/out" \
    || { echo "no message naming the refused file"; cat "$tmp/out"; exit 1; }
cmp -s "$tmp/named.sqlite" "$tmp/original" || { echo "the named file was changed"; exit 1; }
[ -z "$(ls "$tmp"/named.sqlite?* 2>/dev/null)" ] || { echo "files were made beside the named file"; exit 1; }

"$hunt" --headless --data "$data" --scene HarnessDemo --script "$tmp/a.hunt" 2>"$tmp/err" \
    || { echo "the game did not start on a damaged store"; cat "$tmp/err"; exit 1; }
moved=$(ls "$store".damaged-* 2>/dev/null | head -1)
[ -n "$moved" ] || { echo "the damaged file was not moved aside"; exit 1; }
cmp -s "$moved" "$tmp/original" || { echo "the damaged file's bytes were not kept"; exit 1; }
grep -q "damaged" "$tmp/err" || { echo "no message about the damaged store"; cat "$tmp/err"; exit 1; }
printf 'expect pref totalCoins 42\n' > "$tmp/b.hunt"
"$hunt" --headless --data "$data" --scene HarnessDemo --script "$tmp/b.hunt" 2>/dev/null \
    || { echo "the fresh store lost its value"; exit 1; }
echo "damaged store moved aside to $(basename "$moved"); fresh store kept its value; a named one was refused"
