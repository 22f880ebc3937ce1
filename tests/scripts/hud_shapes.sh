#!/usr/bin/env bash
# The HUD's scripts at the phone shapes besides 16:9 (which the suite runs them at):
# 19.5:9 and 4:3, the canvas laid out as the window's of that size.
#   hud_shapes.sh HUNT TESTS_DIR ASSETS
set -u
hunt="$1"; tests="$2"; assets="$3"
status=0
for size in 1560x720 1024x768; do
    for script in hud_alert_leaves_the_counts_uncovered hud_alert_left_handed_leaves_the_counts_uncovered \
        jump_under_the_pause_dialogue \
        hunt_objective_names_the_quarry; do
        if ! HUNT_EXTRA_ARGS="--window-size $size" "$tests/scripts/run_script.sh" "$hunt" \
            "$tests/scripts/$script.hunt" "$tests/data" "$assets"; then
            echo "failed at $size: $script"; status=1
        fi
    done
done
exit $status
