#!/usr/bin/env bash
# The game as a player gets it: installed from BUILD into a temporary prefix, and as a
# Debian package made there by CPack, each binary run from / on its own installed data
# (no --data, no $HUNT_DATA) through the harness script beside this file.
# Usage: install_check.sh BUILD [WORK] (WORK: an empty folder to use; a temporary one by default)
set -euo pipefail
build="$(cd "$1" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
script="$here/installed_game.hunt"
work="${2:-}"
if [ -z "$work" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
work="$(cd "$work" && pwd)"  # the game runs from /
unset HUNT_DATA SPDLOG_LEVEL
export XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
fail() { echo "install check: $*"; exit 1; }

# Plays the script with the game at $1, from /, and checks it read the data at $2.
play() {
    local hunt="$1" data="$2" name="$3"
    rm -f "$work/$name.sqlite" "$work/$name.log"
    (cd / && "$hunt" --headless --prefs "$work/$name.sqlite" --log "$work/$name.log" --script "$script") \
        >"$work/$name.out" 2>&1 || { cat "$work/$name.out"; fail "$name: the script failed"; }
    grep -qF "data folder: $data" "$work/$name.log" || fail "$name: the game did not read $data"
    echo "install check: $name: the script passed on $data"
}

# Installed into a prefix.
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/hunt share/hunt/scenes/MainMenu.json share/applications/hunt.desktop \
         share/icons/hicolor/256x256/apps/hunt.png share/man/man6/hunt.6; do
    [ -e "$prefix/$f" ] || fail "$f is not installed"
done
desktop-file-validate "$prefix/share/applications/hunt.desktop" || fail "the desktop entry is not valid"
"$prefix/bin/hunt" --version | grep -qx "hunt [0-9.]*" || fail "hunt --version says: $("$prefix/bin/hunt" --version)"
play "$prefix/bin/hunt" "$prefix/share/hunt" installed

# The Debian package, unpacked.
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null) || fail "cpack failed"
deb=$(ls "$work"/package/hunt_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
case "$depends" in *libsdl2*) ;; *) fail "the package's dependencies lack SDL2: $depends" ;; esac
dpkg-deb -x "$deb" "$work/root"
file "$work/root/usr/bin/hunt" | grep -q "stripped" && ! file "$work/root/usr/bin/hunt" | grep -q "not stripped" \
    || fail "the packaged binary is not stripped"
play "$work/root/usr/bin/hunt" "$work/root/usr/share/hunt" package
echo "install check: $(basename "$deb") depends on: $depends"
