/*
 * Checks how clips and animator controllers are read from JSON. The first test writes small data
 * files with good and bad entries, starts an engine on their folder, then looks in the shared
 * asset store and the captured log for what came of each entry. The second loads the game's own
 * files into a separate store, checks names, wrap modes and kinds, and compares the files with
 * their copies in the test data. Both read the log capture, which outlives a single test and so is
 * cleared before anything is loaded.
 */
#include "engine/anim/animation_clip.h"
#include "engine/anim/animator.h"

#include "engine/log/log.h"
#include "engine/scene/engine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using engine::AnimationClip;
using engine::AnimatorController;
using engine::PoseKind;
using engine::WrapMode;

// Both fragments must stand in the same log line, so a file named in one message and a problem
// told in another do not count as a match.
bool logged_with(const std::string& a, const std::string& b) {
    for (const auto& line : engine::log::captured())
        if (line.text.find(a) != std::string::npos && line.text.find(b) != std::string::npos) return true;
    return false;
}

// Reads the whole file as text; one that cannot be opened gives an empty string rather than an
// error.
std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A bad entry costs only itself: those after it still load, and the log names both file and entry.
// The `animd_t_` prefix keeps these names apart from other entries of the shared store.
TEST(AnimationData, BadEntriesAreLoggedWithFileAndEntryAndTheRestLoad) {
    engine::log::set_terminal(false);
    engine::log::clear_capture();
    const fs::path dir = fs::temp_directory_path() / "hunt_anim_data_test";
    // A run that stopped at a failed ASSERT leaves its folder behind, so old files are removed
    // before new ones are written.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "clips.json") << R"({"clips": [
        {"name": "animd_t_good", "length": 0.8, "wrap": "Once", "kind": "Bite", "layer": 2, "speed": 1.5},
        {"name": "animd_t_no_length", "wrap": "Loop"},
        {"name": "animd_t_negative", "length": -1},
        {"name": "animd_t_wrap", "length": 1, "wrap": "Sometimes"},
        {"name": "animd_t_kind", "length": 1, "kind": "Dance"},
        "animd_t_not_an_object",
        {"name": "animd_t_plain", "length": 2}
    ]})";
    std::ofstream(dir / "animators.json") << R"({"controllers": [
        {"name": "animd_t_bad_to", "layers": [{"states": [{"name": "A"}], "transitions": [{"from": "Any", "to": "B"}]}]},
        {"name": "animd_t_bad_param", "parameters": ["Go"],
         "layers": [{"states": [{"name": "A"}, {"name": "B"}], "transitions": [{"from": "A", "to": "B", "when": {"Run": true}}]}]},
        {"name": "animd_t_ok", "parameters": ["Go"], "layers": [{"name": "Base", "default": "B",
         "states": [{"name": "A", "clip": "animd_t_good"}, {"name": "B", "clip": "animd_t_missing"}]}]}
    ]})";
    {
        // The engine is gone before the checks begin; what it loaded stays in
        // `Assets::instance()`.
        engine::Engine e(dir);  // the asset loaders run for a new data folder
    }
    const std::string file = (dir / "clips.json").string();
    auto& assets = engine::Assets::instance();

    AnimationClip* good = assets.find<AnimationClip>("animd_t_good");
    ASSERT_NE(good, nullptr);
    EXPECT_FLOAT_EQ(good->length, 0.8f);
    EXPECT_EQ(good->wrap, WrapMode::Once);
    EXPECT_EQ(good->kind, PoseKind::Bite);
    EXPECT_EQ(good->layer, 2);
    EXPECT_FLOAT_EQ(good->speed, 1.5f);
    AnimationClip* plain = assets.find<AnimationClip>("animd_t_plain");
    ASSERT_NE(plain, nullptr);
    // Wrap and kind were left out of this entry, so these are the defaults: Once and Other.
    EXPECT_EQ(plain->wrap, WrapMode::Once);
    EXPECT_EQ(plain->kind, PoseKind::Other);

    for (const char* bad : {"animd_t_no_length", "animd_t_negative", "animd_t_wrap", "animd_t_kind"}) {
        EXPECT_EQ(assets.find<AnimationClip>(bad), nullptr) << bad;
        EXPECT_TRUE(logged_with(file, std::string("('") + bad + "')")) << bad;
    }
    // Entries are counted from 0, so the bare string, sixth in the list, is clip 5. Having no
    // name, it is reported by index alone.
    EXPECT_TRUE(logged_with(file, "clip 5: not an object"));

    const std::string afile = (dir / "animators.json").string();
    EXPECT_EQ(assets.find<AnimatorController>("animd_t_bad_to"), nullptr);
    // The message leads from controller to layer to transition. The layer has no name in the data
    // and is reported as 'Layer 0'.
    EXPECT_TRUE(logged_with(afile, "controller 0 ('animd_t_bad_to'): layer 0 ('Layer 0'): transition 0"));
    EXPECT_EQ(assets.find<AnimatorController>("animd_t_bad_param"), nullptr);
    EXPECT_TRUE(logged_with(afile, "unknown parameter 'Run'"));
    AnimatorController* ok = assets.find<AnimatorController>("animd_t_ok");
    ASSERT_NE(ok, nullptr);
    // The default state is kept as an index: "B" is second in the list, hence 1, not the first
    // state's 0.
    EXPECT_EQ(ok->layers[0].default_state, 1);
    EXPECT_EQ(ok->layers[0].states[0].clip, good);
    // An unknown clip is milder than an unknown state or parameter: it is logged, but the
    // controller loads and the state keeps a null clip, which users of `clip` must expect.
    EXPECT_EQ(ok->layers[0].states[1].clip, nullptr);
    EXPECT_TRUE(logged_with(afile, "state 'B' plays no known clip 'animd_t_missing'"));

    std::ofstream(dir / "broken.json") << R"({"clips": [)";
    EXPECT_EQ(AnimationClip::load_file(assets, dir / "broken.json"), 0);
    EXPECT_TRUE(logged_with((dir / "broken.json").string(), "not valid JSON"));
    // 100000 nested brackets against a limit of 64: the file has to be refused with a message, not
    // by running out of stack.
    std::ofstream(dir / "deep.json") << "{\"clips\": " << std::string(100000, '[') << std::string(100000, ']') << "}";
    EXPECT_EQ(AnimationClip::load_file(assets, dir / "deep.json"), 0);
    EXPECT_TRUE(logged_with((dir / "deep.json").string(), "nest deeper than 64 levels"));
    EXPECT_EQ(AnimatorController::load_file(assets, dir / "deep.json"), 0);
    fs::remove_all(dir);
}

TEST(AnimationData, TheGamesClipsAndNpcControllerLoadCleanlyAndTheTestCopiesMatch) {
    engine::log::set_terminal(false);
    engine::log::clear_capture();
    engine::Assets store;
    // Five clips for each of the seven species checked below, and six more: 41 in all.
    EXPECT_EQ(AnimationClip::load_file(store, fs::path(HUNT_ASSETS) / "clips.json"), 7 * 5 + 6);
    EXPECT_EQ(AnimatorController::load_file(store, fs::path(HUNT_ASSETS) / "animators.json"), 1);
    // The message after `<<` is evaluated only when the check fails, that is when the log has a
    // first line, so `front()` is not called on an empty list.
    EXPECT_TRUE(engine::log::captured().empty()) << engine::log::captured().front().text;

    for (const char* species : {"deer", "fox", "hippo", "wolf", "bear", "gorilla", "cheetah"}) {
        const std::string s = species;
        struct Want {
            const char* suffix;
            WrapMode wrap;
            PoseKind kind;
        };
        for (const Want& w :
             {Want{"_idle", WrapMode::Loop, PoseKind::Idle}, Want{"_walk", WrapMode::Loop, PoseKind::Walk},
              Want{"_run", WrapMode::Loop, PoseKind::Run}, Want{"_attack", WrapMode::Once, PoseKind::Bite},
              Want{"_death", WrapMode::ClampForever, PoseKind::Death}}) {
            AnimationClip* c = store.find<AnimationClip>(s + w.suffix);
            ASSERT_NE(c, nullptr) << s + w.suffix;
            EXPECT_EQ(c->wrap, w.wrap) << c->name;
            EXPECT_EQ(c->kind, w.kind) << c->name;
        }
    }
    AnimatorController* npc = store.find<AnimatorController>("npc");
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(npc->parameters, (std::vector<std::string>{"Idle", "Walk", "Run", "Attack"}));
    const char* clips[][2] = {{"Idle", "idle"}, {"Walk", "walk"}, {"Run", "run"}, {"Attack", "shoot"}};
    for (auto& [state, clip] : clips) {
        // A missing state gives a negative index, so it is checked before the cast to `size_t`
        // would turn it into a huge one.
        int i = npc->layers[0].state_index(state);
        ASSERT_GE(i, 0) << state;
        ASSERT_NE(npc->layers[0].states[static_cast<size_t>(i)].clip, nullptr) << state;
        EXPECT_EQ(npc->layers[0].states[static_cast<size_t>(i)].clip->name, clip);
    }

    // Other tests start their engines on the test data folder, so a change to the game's files has
    // to be copied there or this comparison fails.
    for (const char* f : {"clips.json", "animators.json"})
        EXPECT_EQ(read(fs::path(HUNT_TEST_DATA) / f), read(fs::path(HUNT_ASSETS) / f)) << f;
}

}  // namespace
