#include "game/sounds/game_clips.h"

#include <cstdint>
#include <vector>

namespace game {
namespace {

using engine::synth::Cry;
using engine::synth::Move;
using engine::synth::Shot;
namespace synth = engine::synth;

constexpr Move::Kind I = Move::Impact, S = Move::Scrape;

// A rifle's magazine change and charging handle (also the NPCs' reload).
const std::vector<Move> kRifleReload{
    {I, 0.04f, 0.006f, 0.5f, 2900, 4300, 0.010f},                                         // the catch
    {S, 0.08f, 0.30f, 0.25f, 1800, 0, 0},                                                 // the magazine slides out
    {I, 0.32f, 0.010f, 0.35f, 1200, 2100, 0.020f}, {S, 0.45f, 0.58f, 0.25f, 2100, 0, 0},  // and the new one in
    {I, 0.60f, 0.008f, 1.00f, 1500, 2600, 0.025f},                                        // seated
    {I, 0.78f, 0.005f, 0.60f, 3200, 5100, 0.012f},                                        // handle back
    {I, 0.90f, 0.006f, 0.90f, 2400, 3900, 0.020f},                                        // and home
};
// A bolt action: the bolt lifted and drawn back, a round pressed in, pushed home and locked.
const std::vector<Move> kSniperReload{
    {I, 0.05f, 0.004f, 0.7f, 3600, 5400, 0.012f},                                        // bolt up
    {S, 0.10f, 0.32f, 0.35f, 2400, 0, 0},                                                // drawn back
    {I, 0.33f, 0.006f, 0.9f, 2600, 4100, 0.018f},                                        // at its stop; the case flies
    {I, 0.55f, 0.010f, 0.4f, 1100, 1900, 0.030f},                                        // a round into the magazine
    {I, 0.75f, 0.010f, 0.4f, 1150, 2000, 0.030f}, {S, 0.95f, 1.12f, 0.35f, 2200, 0, 0},  // forward
    {I, 1.13f, 0.006f, 1.0f, 2300, 3800, 0.022f},                                        // home
    {I, 1.25f, 0.004f, 0.7f, 3400, 5200, 0.012f},                                        // and down
};
// Shells pushed one by one into the tube, then the pump racked.
const std::vector<Move> kShotgunReload{
    {I, 0.05f, 0.012f, 0.6f, 900, 1500, 0.035f},  {S, 0.06f, 0.16f, 0.15f, 1500, 0, 0},
    {I, 0.30f, 0.012f, 0.6f, 950, 1550, 0.035f},  {S, 0.31f, 0.41f, 0.15f, 1500, 0, 0},
    {I, 0.55f, 0.012f, 0.6f, 920, 1520, 0.035f},  {S, 0.56f, 0.66f, 0.15f, 1500, 0, 0},
    {S, 0.85f, 0.97f, 0.45f, 1300, 0, 0},                                                // pump back
    {I, 0.98f, 0.008f, 1.0f, 1300, 2300, 0.030f}, {S, 1.03f, 1.13f, 0.45f, 1500, 0, 0},  // and forward
    {I, 1.14f, 0.008f, 1.0f, 1700, 2900, 0.025f},
};
// A pistol's magazine dropped and slapped home, the slide let go.
const std::vector<Move> kPistolReload{
    {I, 0.03f, 0.004f, 0.6f, 3800, 5600, 0.008f},  // the release
    {S, 0.05f, 0.17f, 0.2f, 2300, 0, 0},          {S, 0.35f, 0.45f, 0.2f, 2500, 0, 0},
    {I, 0.46f, 0.007f, 1.0f, 1900, 3100, 0.018f},  // slapped home
    {I, 0.70f, 0.005f, 0.9f, 3300, 5000, 0.014f},  // the slide forward
};

// Animal voices: {length, pitch keys, vibrato Hz, depth, formant 1, 2, Q, rasp, pulse Hz,
// depth, attack, release, bite at, bite gain}.
const Cry kDeer{0.8f, {{0, 520}, {0.12f, 640}, {0.5f, 480}, {0.8f, 300}}, 7, 0.02f, 900, 2200, 4, 0.15f, 0, 0, 0.03f,
                0.3f};
const Cry kFox{
    0.65f, {{0, 800}, {0.1f, 1300}, {0.35f, 1100}, {0.65f, 600}}, 12, 0.03f, 1500, 3000, 4, 0.35f, 0, 0, 0.01f, 0.25f};
const Cry kHippo{1.3f, {{0, 95}, {0.3f, 110}, {1.3f, 60}}, 3, 0.02f, 300, 700, 3, 0.3f, 7, 0.6f, 0.05f, 0.4f};
const Cry kWolf{1.0f, {{0, 900}, {0.08f, 700}, {0.3f, 750}, {1.0f, 380}}, 5, 0.03f, 800, 1800, 4, 0.1f, 0, 0, 0.01f,
                0.4f};
const Cry kBear{1.2f, {{0, 140}, {0.25f, 120}, {1.2f, 70}}, 4, 0.02f, 400, 1000, 3, 0.5f, 30, 0.4f, 0.04f, 0.45f};
const Cry kGorilla{1.1f, {{0, 260}, {0.4f, 220}, {1.1f, 120}}, 4, 0.02f, 500, 1200, 3.5f, 0.25f, 4, 0.7f, 0.03f, 0.35f};
const Cry kCheetah{0.6f, {{0, 1100}, {0.15f, 900}, {0.6f, 500}}, 20, 0.04f, 1600, 3200, 4, 0.2f, 0, 0, 0.01f, 0.25f};
// Calls when an animal notices the player: a deer's alarm bark, a fox's yelp, a wolf's
// short howl, a bear's huff, a hippo's honking grunts, a gorilla's hoots, a cheetah's chirp.
const Cry kDeerCall{0.35f, {{0, 700}, {0.05f, 900}, {0.35f, 420}}, 0, 0, 1100, 2600, 3, 0.45f, 0, 0, 0.005f, 0.15f};
const Cry kFoxCall{0.4f, {{0, 1200}, {0.06f, 1700}, {0.4f, 900}}, 15, 0.04f, 1700, 3300, 4, 0.3f, 9, 0.6f, 0.005f,
                   0.1f};
const Cry kWolfCall{
    1.6f, {{0, 420}, {0.3f, 620}, {1.1f, 600}, {1.6f, 420}}, 5, 0.015f, 700, 1600, 5, 0.08f, 0, 0, 0.15f, 0.5f};
const Cry kBearCall{0.7f, {{0, 160}, {0.2f, 190}, {0.7f, 110}}, 3, 0.02f, 420, 1000, 3, 0.65f, 9, 0.6f, 0.02f, 0.25f};
const Cry kHippoCall{1.2f, {{0, 120}, {0.6f, 150}, {1.2f, 90}}, 2, 0.02f, 350, 800, 3, 0.3f, 4, 0.85f, 0.03f, 0.2f};
const Cry kGorillaCall{0.9f, {{0, 330}, {0.45f, 420}, {0.9f, 360}}, 4, 0.02f, 600, 1200, 4, 0.2f, 5, 0.8f, 0.02f, 0.2f};
const Cry kCheetahCall{0.35f, {{0, 1500}, {0.08f, 1900}, {0.35f, 1300}}, 25, 0.05f, 2000, 3600, 5, 0.15f, 0, 0, 0.005f,
                       0.12f};
// Growls while a predator chases: low, rough and pulsing.
const Cry kWolfGrowl{1.2f, {{0, 120}, {0.6f, 140}, {1.2f, 110}}, 4, 0.02f, 450, 1300, 3, 0.55f, 32, 0.6f, 0.08f, 0.3f};
const Cry kBearGrowl{1.5f, {{0, 85}, {0.7f, 100}, {1.5f, 75}}, 3, 0.02f, 330, 850, 3, 0.65f, 26, 0.6f, 0.1f, 0.4f};
const Cry kGorillaGrowl{1.1f, {{0, 140}, {0.5f, 170}, {1.1f, 120}}, 4, 0.02f, 520, 1200, 3, 0.5f, 20, 0.6f, 0.08f,
                        0.3f};
const Cry kCheetahGrowl{1.0f, {{0, 180}, {0.5f, 200}, {1.0f, 170}}, 6, 0.03f, 1200, 2800, 2.5f, 0.75f, 40, 0.55f, 0.06f,
                        0.3f};
// The wolf's bite: a voiced snarl rising into the snap of the jaws, and a growl dying after it.
const Cry kWolfBite{0.75f, {{0, 105}, {0.3f, 140}, {0.45f, 150}, {0.75f, 90}},
                    5,     0.02f,
                    420,   1100,
                    5,     0.15f,
                    24,    0.7f,
                    0.04f, 0.25f,
                    0.42f, 0.6f};
const Cry kBearBite{
    1.0f, {{0, 100}, {0.4f, 130}, {1.0f, 80}}, 4, 0.02f, 350, 900, 3, 0.6f, 22, 0.5f, 0.08f, 0.2f, 0.75f, 0.3f};
const Cry kGorillaBite{
    0.8f, {{0, 170}, {0.3f, 220}, {0.8f, 140}}, 5, 0.02f, 600, 1300, 3, 0.45f, 18, 0.45f, 0.04f, 0.15f, 0.6f, 0.25f};
const Cry kCheetahBite{0.55f, {{0, 220}, {0.55f, 260}}, 8, 0.03f, 2000, 4000, 2, 0.8f, 35, 0.5f, 0.02f, 0.1f, 0.42f,
                       0.3f};

// Gunshots: {length, crack gain, decay, body gain, decay, Hz, boom gain, decay, from, to,
// tail gain, decay, Hz, echo delay, gain, drive}.
constexpr Shot kSniper{1.4f, 1.0f, 0.004f, 1.2f,  0.06f, 2500,  0.9f,  0.12f,
                       160,  45,   1.5f,   0.35f, 900,   0.23f, 0.35f, 1.5f};
constexpr Shot kRifle{0.8f, 1.0f, 0.003f, 1.0f, 0.045f, 3000,  0.6f,  0.08f,
                      190,  60,   1.0f,   0.2f, 1100,   0.15f, 0.25f, 1.5f};
constexpr Shot kShotgun{1.0f, 0.8f, 0.005f, 1.6f,  0.09f, 1800,  1.0f, 0.14f,
                        130,  40,   1.4f,   0.28f, 800,   0.19f, 0.3f, 1.5f};
constexpr Shot kPistol{0.5f, 1.1f, 0.0025f, 0.9f, 0.03f, 3500, 0.45f, 0.05f, 240, 80, 0.6f, 0.12f, 1300, 0, 0, 1.5f};
constexpr Shot kSmg{0.32f, 1.1f, 0.002f, 0.8f, 0.022f, 4000, 0.35f, 0.035f, 260, 90, 0.4f, 0.08f, 1500, 0, 0, 1.5f};

}  // namespace

const std::vector<engine::ClipRecipe>& game_clips() {
    static const std::vector<engine::ClipRecipe> list{
        {"shot_sniper", [](uint64_t s) { return synth::gunshot(kSniper, s); }},
        {"shot_rifle", [](uint64_t s) { return synth::gunshot(kRifle, s); }},
        {"shot_shotgun", [](uint64_t s) { return synth::gunshot(kShotgun, s); }},
        {"shot_pistol", [](uint64_t s) { return synth::gunshot(kPistol, s); }},
        {"shot_smg", [](uint64_t s) { return synth::gunshot(kSmg, s); }},
        {"death_deer", [](uint64_t s) { return synth::cry(kDeer, s); }},
        {"death_fox", [](uint64_t s) { return synth::cry(kFox, s); }},
        {"death_hippo", [](uint64_t s) { return synth::cry(kHippo, s); }},
        {"death_wolf", [](uint64_t s) { return synth::cry(kWolf, s); }},
        {"death_bear", [](uint64_t s) { return synth::cry(kBear, s); }},
        {"death_gorilla", [](uint64_t s) { return synth::cry(kGorilla, s); }},
        {"death_cheetah", [](uint64_t s) { return synth::cry(kCheetah, s); }},
        {"call_deer", [](uint64_t s) { return synth::cry(kDeerCall, s); }},
        {"call_fox", [](uint64_t s) { return synth::cry(kFoxCall, s); }},
        {"call_wolf", [](uint64_t s) { return synth::cry(kWolfCall, s); }},
        {"call_bear", [](uint64_t s) { return synth::cry(kBearCall, s); }},
        {"call_hippo", [](uint64_t s) { return synth::cry(kHippoCall, s); }},
        {"call_gorilla", [](uint64_t s) { return synth::cry(kGorillaCall, s); }},
        {"call_cheetah", [](uint64_t s) { return synth::cry(kCheetahCall, s); }},
        {"growl_wolf", [](uint64_t s) { return synth::cry(kWolfGrowl, s); }},
        {"growl_bear", [](uint64_t s) { return synth::cry(kBearGrowl, s); }},
        {"growl_gorilla", [](uint64_t s) { return synth::cry(kGorillaGrowl, s); }},
        {"growl_cheetah", [](uint64_t s) { return synth::cry(kCheetahGrowl, s); }},
        {"attack_wolf", [](uint64_t s) { return synth::cry(kWolfBite, s); }},
        {"attack_bear", [](uint64_t s) { return synth::cry(kBearBite, s); }},
        {"attack_gorilla", [](uint64_t s) { return synth::cry(kGorillaBite, s); }},
        {"attack_cheetah", [](uint64_t s) { return synth::cry(kCheetahBite, s); }},
        {"footstep_grass_1", [](uint64_t s) { return synth::footstep(0, s, false); }},
        {"footstep_grass_2", [](uint64_t s) { return synth::footstep(1, s, false); }},
        {"footstep_grass_3", [](uint64_t s) { return synth::footstep(2, s, false); }},
        {"footstep_grass_4", [](uint64_t s) { return synth::footstep(3, s, false); }},
        {"reload", [](uint64_t s) { return synth::mechanism(1.05f, kRifleReload, s); }},
        {"reload_rifle", [](uint64_t s) { return synth::mechanism(1.05f, kRifleReload, s); }},
        {"reload_sniper", [](uint64_t s) { return synth::mechanism(1.4f, kSniperReload, s); }},
        {"reload_shotgun", [](uint64_t s) { return synth::mechanism(1.3f, kShotgunReload, s); }},
        {"reload_pistol", [](uint64_t s) { return synth::mechanism(0.85f, kPistolReload, s); }},
        {"empty_click", [](uint64_t s) { return synth::empty_click(3400, s); }},
        {"empty_sniper", [](uint64_t s) { return synth::empty_click(2600, s); }},
        {"empty_rifle", [](uint64_t s) { return synth::empty_click(3100, s); }},
        {"empty_shotgun", [](uint64_t s) { return synth::empty_click(2200, s); }},
        {"empty_pistol", [](uint64_t s) { return synth::empty_click(4200, s); }},
        {"hit_flesh", synth::thud},
        {"footstep_run_1", [](uint64_t s) { return synth::footstep(0, s, true); }},
        {"footstep_run_2", [](uint64_t s) { return synth::footstep(1, s, true); }},
        {"footstep_run_3", [](uint64_t s) { return synth::footstep(2, s, true); }},
        {"button_click", synth::button_click},
        {"alert",
         [](uint64_t) {
             return synth::chime(0.56f, {{0.00f, 880, 0.22f, 1.0f, 0.5f}, {0.25f, 1320, 0.30f, 1.0f, 0.5f}}, 0.6f);
         }},
        // C, E, G, and the C above, held.
        {"level_complete",
         [](uint64_t) {
             return synth::chime(1.7f,
                                 {{0.00f, 523.25f, 0.25f, 0.8f, 0.30f},
                                  {0.13f, 659.25f, 0.25f, 0.8f, 0.30f},
                                  {0.26f, 783.99f, 0.30f, 0.8f, 0.30f},
                                  {0.39f, 1046.50f, 1.30f, 1.0f, 0.50f},
                                  {0.39f, 2093.00f, 0.90f, 0.2f, 0.30f}},
                                 0.7f);
         }},
        // Going down by half-steps.
        {"level_failed",
         [](uint64_t) {
             return synth::muted_horn(
                 1.9f,
                 {{0.00f, 392.00f, 0.30f}, {0.32f, 369.99f, 0.30f}, {0.64f, 349.23f, 0.30f}, {0.96f, 329.63f, 0.85f}});
         }},
        {"ambience_forest", synth::forest_ambience},
        // Laid over the wind's 4 s (176,400 samples), 159,201 samples come round with it
        // only after 24 minutes; the birds call at random over both.
        {"ambience_leaves", [](uint64_t s) { return synth::leaf_rustle(3.61f, s); }},
        {"bird_1", [](uint64_t s) { return synth::birdsong(0, s); }},
        {"bird_2", [](uint64_t s) { return synth::birdsong(1, s); }},
        {"bird_3", [](uint64_t s) { return synth::birdsong(2, s); }},
        {"bird_4", [](uint64_t s) { return synth::birdsong(3, s); }},
        {"menu_theme", [](uint64_t) { return synth::menu_theme(); }},
    };
    return list;
}

}  // namespace game

HUNT_CLIP_RECIPES(GameClips, game::game_clips());
