#!/usr/bin/env bash
# Runs every harness script (tests/scripts/*.hunt) through the native game and through the
# wasm build under Node.js, with the same options, and compares their exit codes and what
# they print. The wasm build's floating point differs from the native one's, so a script
# whose output differs is listed, but only a different exit code fails.
# Then it runs the harness's shell tests on the wasm build: the bot's three levels, a
# damaged store, the HUD at every screen shape.
# Usage: tests/web/node_scripts.sh [NATIVE_HUNT [WASM_HUNT]]
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.." || exit 2
native="${1:-build/release/hunt}"
# build/web/node/hunt starts hunt.js with Node.js.
wasm="${2:-build/web/node/hunt}"
for f in "$native" "$wasm"; do
    [ -f "$f" ] || { echo "no $f: build it first (cmake --build build/release, scripts/web build)" >&2; exit 2; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The options of run_script.sh: the script's "# args:", the test data unless it names its own.
run() {
    local out="$1" script="$2" args
    shift 2
    args=$(sed -n 's/^# args: *//p' "$script" | head -1)
    args=${args//@assets/assets}
    local data_arg=(--data tests/data)
    case " $args " in *" --data "*) data_arg=() ;; esac
    mkdir -p "$out"
    # shellcheck disable=SC2086
    "$@" --headless "${data_arg[@]}" --prefs "$out/prefs.sqlite" --log "$out/log.txt" $args --script "$script" \
        >"$out/stdout" 2>"$out/stderr"
    echo $? >"$out/code"
}

passed=0 failed=0 differ=0
for script in tests/scripts/*.hunt; do
    name=$(basename "$script" .hunt)
    started=$(date +%s.%N)
    run "$tmp/$name/native" "$script" "$native"
    middle=$(date +%s.%N)
    run "$tmp/$name/wasm" "$script" "$wasm"
    ended=$(date +%s.%N)
    a=$(cat "$tmp/$name/native/code") b=$(cat "$tmp/$name/wasm/code")
    times=$(printf '%.2f s native, %.2f s wasm' "$(echo "$middle - $started" | bc)" "$(echo "$ended - $middle" | bc)")
    if [ "$a" != "$b" ]; then
        failed=$((failed + 1))
        echo "FAIL $name: exit $a native, $b wasm ($times)"
        tail -5 "$tmp/$name/wasm/stderr" | sed 's/^/    /'
    elif ! cmp -s "$tmp/$name/native/stdout" "$tmp/$name/wasm/stdout"; then
        passed=$((passed + 1)) differ=$((differ + 1))
        echo "ok   $name: exit $a, output differs ($times)"
    else
        passed=$((passed + 1))
        echo "ok   $name: exit $a ($times)"
    fi
done
[ "$differ" -eq 0 ] || echo "$differ of the passing scripts printed something else under wasm"

for test in "autoplay.sh $wasm assets" "damaged_prefs.sh $wasm tests/data" "hud_shapes.sh $wasm tests assets"; do
    name=${test%% *}
    # shellcheck disable=SC2086
    if tests/scripts/$test >"$tmp/$name.out" 2>&1; then
        passed=$((passed + 1))
        echo "ok   $name (wasm)"
    else
        failed=$((failed + 1))
        echo "FAIL $name (wasm)"
        tail -5 "$tmp/$name.out" | sed 's/^/    /'
    fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
