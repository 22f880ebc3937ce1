#!/usr/bin/env bash
# Plays a script in the game's window and, as another X client, takes the keyboard focus
# away from the window when the script's first dump appears, then gives it back: the game
# sees the window system's own focus-lost and focus-gained events. Run on an X display
# without a window manager (xvfb-run); the exit code is the game's.
#   focus_in_the_window.sh HUNT ASSETS PREFS SCRIPT OUT
set -u
hunt="$1"; assets="$2"; prefs="$3"; script="$4"; out="$5"
"$hunt" --data "$assets" --prefs "$prefs" --scene GamePlay --script "$script" >"$out" 2>&1 &
game=$!
for _ in $(seq 1200); do
    grep -q '"scene"' "$out" 2>/dev/null && break
    kill -0 "$game" 2>/dev/null || break
    sleep 0.05
done
window=$(xdotool search --sync --pid "$game" | head -n 1)
root=$(xwininfo -root | awk '/Window id:/ {print $4}')
if [ -n "$window" ]; then
    # Without a window manager the window holds the focus only once given it.
    xdotool windowfocus --sync "$window"
    sleep 0.3
    xdotool windowfocus "$root"
    sleep 1
    xdotool windowfocus --sync "$window"
fi
wait "$game"
