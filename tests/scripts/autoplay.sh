#!/usr/bin/env bash
# The bot plays the game from an empty store, from the main menu through the first three
# levels, and each of them is completed; the progress it made is in the store.
set -u
hunt="$1"; assets="$2"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CACHE_HOME="$tmp/cache"
"$hunt" --headless --data "$assets" --prefs "$tmp/prefs.sqlite" --autoplay --autoplay-levels 3 >"$tmp/out" 2>"$tmp/err"
rc=$?
cat "$tmp/out"
[ $rc -eq 0 ] || { echo "autoplay exited $rc"; tail -20 "$tmp/err"; exit 1; }
for level in 1 2 3; do
    grep -q "^level $level: completed" "$tmp/out" || { echo "level $level was not completed"; exit 1; }
done
printf 'expect pref LastLevelUnLock 4\nexpect pref totalCoins >= 1500\n' > "$tmp/check.hunt"
"$hunt" --headless --data "$assets" --prefs "$tmp/prefs.sqlite" --scene LevelSelection --script "$tmp/check.hunt" 2>/dev/null \
    || { echo "the store does not hold the bot's progress"; exit 1; }
