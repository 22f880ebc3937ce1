#!/usr/bin/env bash
# Writes the sound fuzzer's seeds into fuzz/corpus/sound: short pieces of our own
# synthesised clips as WAV files of each sample layout, and as Ogg Vorbis files encoded by
# oggenc (vorbis-tools). Needs build/release/tools/write_clip.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
write_clip="$root/build/release/tools/write_clip"
out="$root/fuzz/corpus/sound"
mkdir -p "$out"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# name clip seconds rate channels bits
while read -r name clip seconds rate channels bits; do
    "$write_clip" "$clip" "$out/$name.wav" "$seconds" "$rate" "$channels" "$bits"
done <<'LIST'
click_8bit button_click 0.07 8000 1 8
step_24bit footstep_grass_1 0.05 11025 2 24
empty_32bit empty_click 0.03 8000 1 32
empty_float empty_pistol 0.03 8000 2 -32
shot_rifle shot_rifle 0.25 22050 1 16
LIST

# Ogg Vorbis: the shot near transparent (the reader's test compares it with its WAV), the
# deer's call at the lowest quality and rate.
oggenc -Q -q 6 -o "$out/shot_rifle.ogg" "$out/shot_rifle.wav"
"$write_clip" shot_rifle "$tmp/stereo.wav" 0.25 22050 2 16
oggenc -Q -q 6 -o "$out/shot_rifle_stereo.ogg" "$tmp/stereo.wav"
"$write_clip" call_deer "$tmp/deer.wav" 0.2 8000 1 16
oggenc -Q -q -1 -o "$out/call_deer_8k.ogg" "$tmp/deer.wav"
