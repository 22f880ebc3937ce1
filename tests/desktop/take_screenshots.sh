#!/usr/bin/env bash
# Draws every screen of the game in a window on a virtual screen and writes each as a PNG:
#   tests/desktop/take_screenshots.sh HUNT ASSETS OUTDIR
# A scene the data folder does not have yet is left out (and named).
set -u
hunt="$1"; assets="$2"; out="$3"
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0

# shot NAME SCENE SIZE [SCRIPT-LINES...]: one screen, after the script's lines.
shot() {
    local name="$1" scene="$2" size="$3"; shift 3
    if [ ! -f "$assets/scenes/$scene.json" ]; then echo "missing: $name (no $scene scene)"; return; fi
    printf '%s\n' "$@" >"$tmp/$name.hunt"
    local extra=()
    [ "$size" = phone ] && extra=(--phone)
    [[ "$size" =~ ^[0-9]+x[0-9]+$ ]] && extra=(--window-size "$size")
    if ! xvfb-run -a -s "-screen 0 1600x900x24" "$hunt" --data "$assets" --prefs "$tmp/$name.sqlite" \
        --scene "$scene" "${extra[@]}" --script "$tmp/$name.hunt" --screenshot "$out/$name.png" --frames 3 \
        >"$tmp/$name.txt" 2>&1; then
        echo "failed: $name"; cat "$tmp/$name.txt"; status=1
    else
        echo "wrote: $out/$name.png"
    fi
}

# shot_high NAME SCENE SIZE [SCRIPT-LINES...]: as shot, on the high setting stored before the
# window opens, which is when its smooth edges are chosen.
shot_high() {
    printf 'pref settings.quality 1\n' >"$tmp/$1.first.hunt"
    "$hunt" --headless --data "$assets" --prefs "$tmp/$1.sqlite" --scene MainMenu --script "$tmp/$1.first.hunt" \
        >"$tmp/$1.txt" 2>&1 || { echo "failed: $1 (storing the high setting)"; cat "$tmp/$1.txt"; status=1; }
    shot "$@"
}

shot main_menu MainMenu landscape "wait 3.2"
shot main_menu_exit MainMenu landscape "wait 3.2" "tap MainMenuUIManager.Exit_show" "expect value ad \"interstitial second\"" "tap ad.close" "frames 1"
shot gun_selection GunSelection landscape "pref totalCoins 3500" "frames 2"
shot level_selection LevelSelection landscape "pref LastLevelUnLock 4" "frames 2"
# The menus on the high setting too (smooth edges where the GL multisamples; drawn in software, as
# under Xvfb, they stay plain).
shot_high main_menu_high MainMenu landscape "wait 3.2"
shot_high gun_selection_high GunSelection landscape "pref totalCoins 3500" "frames 2"
shot_high level_selection_high LevelSelection landscape "pref LastLevelUnLock 4" "frames 2"
shot_high gameplay_objective_high GamePlay landscape "set _Constants.level 1" "frames 2"
shot gameplay_objective GamePlay landscape "set _Constants.level 1" "frames 2"
shot gameplay_playing GamePlay landscape "set _Constants.level 3" "frames 2" "tap _GameUIController.OK" "wait 1.5"
shot gameplay_phone GamePlay phone "set _Constants.level 5" "frames 2" "tap _GameUIController.OK" "wait 1"
shot gameplay_scope GamePlay landscape "set _Constants.constSelectedGunType Sniper" "frames 2" "tap _GameUIController.OK" "wait 2.5" "down _PlayerUIController.ZoomPressed" "wait 1"
shot gameplay_left_handed GamePlay landscape "pref settings.leftHanded 1" "frames 2" "tap _GameUIController.OK" "wait 0.5"
shot gameplay_paused GamePlay landscape "frames 2" "tap _GameUIController.OK" "wait 1" "tap _GameUIController.GamePaused" "tap ad.close" "frames 2"
shot ads_interstitial GamePlay landscape "frames 2" "tap _GameUIController.OK" "wait 1" "tap _GameUIController.GamePaused" "frames 2"
shot ads_video GamePlay landscape "frames 2" "tap _GameUIController.OK" "wait 1.5" "tap _GameUIController.GamePaused" "tap ad.close" "tap _GameUIController.Home" "frames 2" "expect value ad \"video video\""
shot gameplay_hit GamePlay landscape "frames 2" "tap _GameUIController.OK" "wait 0.5" "hit @animal"
shot gameplay_hurt GamePlay landscape "frames 2" "tap _GameUIController.OK" "wait 0.5" "damage 30" "frames 1"
shot_high gameplay_high GamePlay landscape "set _Constants.level 3" "frames 2" "tap _GameUIController.OK" "wait 1.5"
shot_high gameplay_high_level2 GamePlay landscape "set _Constants.level 2" "frames 2" "tap _GameUIController.OK" "wait 1"
shot gameplay_sniper_4x3 GamePlay 1024x768 "set _Constants.constSelectedGunType Sniper" "set _Constants.level 2" "frames 2" "tap _GameUIController.OK" "wait 1"
shot gameplay_reload GamePlay landscape "set _Constants.constSelectedGunType Rifle" "frames 2" "tap _GameUIController.OK" "wait 0.5" "tap _PlayerUIController.Reload 0" "wait 0.3"

shot gameplay_stick GamePlay landscape "set _Constants.level 2" "frames 2" "tap _GameUIController.OK" "wait 0.5" "finger down 0 190 530" "finger move 0 240 450" "wait 0.4"
shot gameplay_objective_level2 GamePlay landscape "set _Constants.level 2" "frames 2"
shot gameplay_alert_4x3 GamePlay 1024x768 "set _Constants.level 1" "frames 2" "tap _GameUIController.OK" "frames 2" "teleport Deer 142 4.4 2" "frames 3"
shot gameplay_alert_left_handed_19x9 GamePlay 1560x720 "pref settings.leftHanded 1" "set _Constants.level 1" "frames 2" "tap _GameUIController.OK" "frames 2" "teleport Deer 142 4.4 2" "frames 3"
shot gameplay_paused_4x3 GamePlay 1024x768 "frames 2" "tap _GameUIController.OK" "frames 2" "tap _GameUIController.GamePaused" "tap _GameUIManager.ToggleFPSDisplay" "wait 20"

# The species and people close up: the game's data with the scenes of tests/desktop/zoo/.
zoo="$tmp/zoo"
mkdir -p "$zoo/scenes"
for entry in "$assets"/*; do [ "$(basename "$entry")" = scenes ] || ln -s "$(cd "$(dirname "$entry")" && pwd)/$(basename "$entry")" "$zoo/"; done
cp "$(dirname "$0")"/zoo/*.json "$zoo/scenes/"
assets="$zoo"
shot animals Animals landscape "frames 1"
shot animals_big_and_people BigAndPeople landscape "frames 1"
# The same in their clips: walking, running, biting, shooting.
shot animals_moving AnimalsMoving landscape "wait 0.45"
shot animals_big_and_people_moving BigAndPeopleMoving landscape "wait 0.3"
exit $status
