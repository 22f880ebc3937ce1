// The sound synthesiser: shapes of sound made from noise, filters, swept tones and
// harmonics, each worked out from its parameters and a seed (a gunshot, a cry, a
// mechanism of metal impacts and scrapes, a footstep in grass, chimed notes...). The
// engine names no clip of its own: the game registers a table of clip names, each with the
// shape and parameters that make it (HUNT_CLIP_RECIPES), and the engine synthesises each
// when it is first heard (audio_clip.h). A clip's seed follows from its name alone, so it
// comes out the same on every run and machine.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace engine::synth {

using Samples = std::vector<float>;  // mono, at AudioClip::kFrequency

// A gunshot: a supersonic crack, the muzzle blast, a low thump swept down and a rumble
// that rolls away and dulls, with one reflection off the hills.
struct Shot {
    float length;                                     // s
    float crack_gain, crack_decay;                    // the supersonic snap; decay in s
    float body_gain, body_decay, body_hz;             // the muzzle blast
    float boom_gain, boom_decay, boom_from, boom_to;  // the low thump, swept down (Hz)
    float tail_gain, tail_decay, tail_hz;             // the rumble rolling away
    float echo_delay, echo_gain;                      // s and gain; a delay of 0 for no echo
    float drive;                                      // how hard the sum is rounded off
};
Samples gunshot(const Shot& shot, uint64_t seed);

// A point of a pitch contour; the pitch goes in straight lines between them.
struct Key {
    float t, hz;  // s, Hz
};

// A cry, bellow or growl: a buzzing voice with breath in it, shaped by two formants, and
// if asked a snap of jaws.
struct Cry {
    float length;                     // s
    std::vector<Key> pitch;           // in order of time, at least one
    float vibrato_hz, vibrato_depth;  // depth as a fraction of the pitch
    float formant1, formant2, formant_q;
    float rasp;                   // 0 a clean voice .. 1 all breath
    float pulse_hz, pulse_depth;  // amplitude pulses: grunts when slow, a growl's roughness when fast
    float attack, release;        // s
    float bite_at = -1;           // s, when the jaws snap shut; < 0 for no bite
    float bite_gain = 0;
};
Samples cry(const Cry& cry, uint64_t seed);

// One move of a mechanism: a metal impact (a hard tick of noise and two ringing partials)
// or a scrape of filtered noise that swells and fades.
struct Move {
    enum Kind { Impact, Scrape } kind;
    float at, to_or_tick, gain, hz1, hz2, ring;  // s, s, gain, Hz, Hz, s; a scrape uses at, to, gain, hz1
};
// A mechanism of `length` s (a reload, a bolt, a pump) as its moves at their times.
Samples mechanism(float length, const std::vector<Move>& moves, uint64_t seed);
// A hammer or striker falling on nothing; `hz` sets how small and tinny the mechanism sounds.
Samples empty_click(float hz, uint64_t seed);
// A dull, short low thump: a bullet striking flesh, a body hitting the ground.
Samples thud(uint64_t seed);

// A step in grass: a heel and then a toe of crunching blades over a soft thump; `variant`
// (0, 1, 2, ...) changes the blades and grains. A running step is shorter, lands harder
// and crunches more.
Samples footstep(int variant, uint64_t seed, bool running);

// A short, bright interface click.
Samples button_click(uint64_t seed);

// A bell-like note: a few partials, the higher ones dying sooner, cut off at its length.
struct Note {
    float at, hz, length, gain, decay;  // s, Hz, s, gain, s
};
// Notes chimed into `length` s, scaled to `peak`.
Samples chime(float length, std::initializer_list<Note> notes, float peak);

// One note of a muted horn.
struct HornNote {
    float at, hz, length;  // s, Hz, s
};
// A muted horn playing its notes, the filter opening on each one ("wah"); the last note
// is held with a vibrato.
Samples muted_horn(float length, std::initializer_list<HornNote> notes);

// Wind in the trees: four seconds that loop seamlessly, the bed of the forest.
Samples forest_ambience(uint64_t seed);
// Rustling leaves that swell and flutter: `length` s that loop seamlessly. Laid over the
// wind with a length that does not divide its four seconds, the two never repeat together.
Samples leaf_rustle(float length, uint64_t seed);
// One bird's short phrase of whistles or a trill; `variant` (0, 1, 2, ...) picks the kind.
Samples birdsong(int variant, uint64_t seed);
// A quiet waltz for the menus: four bars, 12.8 s, that loop seamlessly.
Samples menu_theme();

}  // namespace engine::synth

namespace engine {

// A clip made in code: its name and what makes it from the seed of the name.
struct ClipRecipe {
    const char* name;
    synth::Samples (*make)(uint64_t seed);
};

// Adds recipes to the clips every engine stores as it starts; a name given twice is a
// programmer's error. Call through HUNT_CLIP_RECIPES, from a static initialiser.
bool register_clip_recipes(std::span<const ClipRecipe> recipes);

}  // namespace engine

#define HUNT_CLIP_RECIPES(Name, ...) \
    inline const bool hunt_clip_recipes_##Name = ::engine::register_clip_recipes(__VA_ARGS__)
