#!/usr/bin/env bash
# Runs one harness script through the game and checks its exit code.
# Header lines of the script: "# exit: N" (default 0), "# args: ..." (extra options),
# "# says: TEXT" (the harness's output must hold TEXT). In args, @assets names the game's
# own data folder, for scripts that play the real scenes. HUNT_EXTRA_ARGS adds options of the
# caller's (another screen shape).
set -u
hunt="$1"; script="$2"; data="$3"; assets="${4:-}"
want=$(sed -n 's/^# exit: *\([0-9]\+\).*/\1/p' "$script" | head -1)
args=$(sed -n 's/^# args: *//p' "$script" | head -1)
args=${args//@assets/$assets}
says=$(sed -n 's/^# says: *//p' "$script" | head -1)
want=${want:-0}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# shellcheck disable=SC2086
case " $args " in *" --data "*) data_arg=() ;; *) data_arg=(--data "$data") ;; esac
"$hunt" --headless "${data_arg[@]}" --prefs "$tmp/prefs.sqlite" --log "$tmp/log.txt" $args ${HUNT_EXTRA_ARGS:-} --script "$script" >"$tmp/out.txt" 2>"$tmp/err.txt"
got=$?
cat "$tmp/out.txt"
if [ "$got" -ne "$want" ]; then
    echo "exit code $got, expected $want"
    # The log file holds every line, the terminal only warnings and errors.
    echo "--- log"; tail -20 "$tmp/log.txt"; cat "$tmp/err.txt"
    exit 1
fi
if [ -n "$says" ] && ! grep -qF -- "$says" "$tmp/out.txt"; then
    echo "output does not say: $says"
    exit 1
fi
exit 0
