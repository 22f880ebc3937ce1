/*
 * Reports shots, hits, damage and sounds to an engine and checks how long its per-frame lists keep
 * them. An event reported inside a frame stays readable after that frame; one reported between
 * frames also counts for the next. Each new frame drops the events of the one before, and a new
 * scene drops them all. Kept sounds are a separate tally that outlives both frames and scenes
 * until it is cleared.
 */
#include "engine/scene/frame_events.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/log/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60;

// Reports a shot in its on_frame on the frames it is told to; `label` says which.
class Shooter : public engine::Component {
public:
    // Holds until a test changes it, so the same number of shots is reported in each following
    // frame.
    int shots_this_frame = 0;
    float label = 0;
    void on_frame() override {
        // The label travels in the origin's x, where shot_labels() reads it back.
        for (int i = 0; i < shots_this_frame; ++i)
            engine::report(engine::ShotFired{&object(), {label, 0, 0}, {0, 0, 1}});
    }
};

// A scene with the shooter "Player/Gun" and the source "Player/Gun/Speaker" (silent on enable).
std::unique_ptr<engine::Scene> field(const std::string& name) {
    // The name matters beyond the lookup: kept sounds are told apart by scene name.
    auto s = std::make_unique<engine::Scene>(name);
    auto& player = s->create_object("Player");
    auto& gun = s->create_object("Gun", &player);
    gun.add_component<Shooter>();
    // With this off, enabling the source reports no sound of its own.
    s->create_object("Speaker", &gun).add_component<engine::AudioSource>().play_on_awake = false;
    return s;
}

struct FrameEventsTest : ::testing::Test {
    engine::Engine e;
    FrameEventsTest() {
        engine::log::set_terminal(false);
        e.load_scene(field("Field"));
        // The first frame puts the scene in place, so every test starts between frames with the
        // objects ready to find.
        e.frame(kFrame);
    }
    // Looked up anew on each call, so it still works after a test has loaded another scene.
    Shooter& shooter() { return *e.scene().find("Player/Gun")->get_component<Shooter>(); }
    engine::AudioSource& speaker() {
        return *e.scene().find("Player/Gun/Speaker")->get_component<engine::AudioSource>();
    }
    std::vector<float> shot_labels() {
        std::vector<float> out;
        for (const engine::ShotFired& s : e.events().shots()) out.push_back(s.origin.x);
        return out;
    }
};

// Label 2 is reported after the frame that gave 1, 1, so the list reads 1, 1, 2. The next frame
// drops the two 1s and keeps 2, and the frame after that drops 2 as well.
TEST_F(FrameEventsTest, AFrameDropsTheFrameBeforesEventsAndKeepsWhatHappenedSinceItEnded) {
    Shooter& gun = shooter();
    gun.shots_this_frame = 2;
    gun.label = 1;
    e.frame(kFrame);
    EXPECT_EQ(shot_labels(), (std::vector<float>{1, 1})) << "read after the frame, the frame's events are there";
    gun.shots_this_frame = 0;
    // Between frames, as a harness command does it: in the list at once, and the next frame's.
    engine::report(engine::ShotFired{&gun.object(), {2, 0, 0}, {0, 0, 1}});
    EXPECT_EQ(shot_labels(), (std::vector<float>{1, 1, 2}));
    e.frame(kFrame);
    EXPECT_EQ(shot_labels(), (std::vector<float>{2}));
    e.frame(kFrame);
    EXPECT_TRUE(e.events().empty());

    // A new scene empties the list whole: the objects it named are gone.
    engine::report(engine::DamageTaken{5, &gun.object()});
    e.load_scene(field("Next"));
    // Puts the new scene in place without running a frame, so the empty list is due to the load
    // and not to a frame's usual drop.
    e.apply_pending_load();
    EXPECT_TRUE(e.events().empty());
}

TEST_F(FrameEventsTest, AFullListDropsAndCountsWhatComesAfterUntilTheFrameThatHeldItIsOver) {
    const engine::SceneObject* gun = e.scene().find("Player/Gun");
    // Ten more than fit: the list stays at its limit and the rest are counted, not stored. The
    // count lives as long as the events do, through the next frame and gone in the one after.
    for (std::size_t i = 0; i < engine::FrameEvents::kMaxPerList + 10; ++i)
        engine::report(engine::BulletHit{gun, {0, 0, 0}, {0, 1, 0}, engine::HitKind::Surface, gun});
    EXPECT_EQ(e.events().hits().size(), engine::FrameEvents::kMaxPerList);
    EXPECT_EQ(e.events().dropped(), 10u);
    EXPECT_EQ(e.events().to_json()["dropped"], 10);
    e.frame(kFrame);
    EXPECT_EQ(e.events().dropped(), 10u) << "they came between frames: this frame's";
    e.frame(kFrame);
    EXPECT_EQ(e.events().dropped(), 0u);
    EXPECT_TRUE(e.events().hits().empty());
}

TEST_F(FrameEventsTest, InSteadyStateTheListsKeepTheirStorage) {
    Shooter& gun = shooter();
    gun.shots_this_frame = 8;
    // A few frames at the highest number of shots let the list grow to its full size before its
    // address is noted.
    for (int i = 0; i < 3; ++i) e.frame(kFrame);
    const engine::ShotFired* storage = e.events().shots().data();
    for (int i = 0; i < 100; ++i) {
        // Runs through 1 to 8 shots and never above the 8 of the warm-up, so a changed address
        // would mean that the storage was given up, not that it had to grow.
        gun.shots_this_frame = 1 + i % 8;
        e.frame(kFrame);
        ASSERT_EQ(e.events().shots().data(), storage) << "frame " << i;
    }
}

TEST_F(FrameEventsTest, KeptSoundsCountEachClipAndSourceOnceAcrossFramesAndScenes) {
    engine::AudioClip click("test_click", std::vector<float>(64, 0.1f));
    speaker().play_one_shot(&click);  // before keeping starts: not kept
    e.frame(kFrame);
    // Keeping is off until asked for, and sounds already reported are not added afterwards.
    e.events().keep_sounds(true);
    speaker().play_one_shot(&click);
    e.frame(kFrame);
    speaker().play_one_shot(&click);
    ASSERT_EQ(e.events().sounds().size(), 2u) << "this frame's: the one before the frame and this one";
    EXPECT_EQ(e.events().sounds().back().clip, &click);
    EXPECT_EQ(e.events().sounds().back().source, &speaker().object());

    // Loading "Next" and then "Field" again replaces the objects each time, yet the last sound
    // must join the first entry. That entry's count of 3 is two sounds before the loads and one
    // after; "Next" has an entry of its own with a count of 1.
    e.load_scene(field("Next"));
    e.frame(kFrame);
    speaker().play_one_shot(&click);
    // The first scene again: its objects are new, the sound is the same one.
    e.load_scene(field("Field"));
    e.frame(kFrame);
    speaker().play_one_shot(&click);
    const auto& kept = e.events().kept_sounds();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].clip, "test_click");
    EXPECT_EQ(kept[0].source, "Player/Gun/Speaker");
    EXPECT_EQ(kept[0].scene, "Field");
    EXPECT_EQ(kept[0].count, 3);
    // Frames have passed between the first and last sound of this entry, so the two times must
    // differ.
    EXPECT_LT(kept[0].first_time, kept[0].last_time);
    EXPECT_EQ(kept[1].scene, "Next");
    EXPECT_EQ(kept[1].count, 1);
    struct Case {
        const char* name;
        bool from;
    };
    // from() matches one whole name in the source's path: "Gun" matches, the partial "Gu" does
    // not, and neither does the joined "Player/Gun".
    for (const Case c : {Case{"Player", true}, Case{"Gun", true}, Case{"Speaker", true}, Case{"Gu", false},
                         Case{"Player/Gun", false}, Case{"", false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kept[0].from(c.name), c.from);
    }
    e.events().clear_kept_sounds();
    EXPECT_TRUE(e.events().kept_sounds().empty());
}

TEST_F(FrameEventsTest, TheJsonFormNamesObjectsByTheirPathAndNothingAsNull) {
    const engine::SceneObject* gun = e.scene().find("Player/Gun");
    engine::AudioClip click("test_click", std::vector<float>(64, 0.1f));
    engine::report(engine::ShotFired{gun, {0, 1.5f, 0}, {0, 0, 1}});
    engine::report(engine::BulletHit{e.scene().find("Player"), {0, 1, 4}, {0, 0, -1}, engine::HitKind::Flesh, gun});
    engine::report(engine::DamageTaken{30, nullptr});
    speaker().play_one_shot(&click);
    // The exact text can be compared because nlohmann::json's default object sorts its keys. The
    // fractions used here are exact in binary, so 1.5 prints as 1.5; a null source becomes null.
    EXPECT_EQ(
        e.events().to_json().dump(),
        R"({"damage":[{"amount":30.0,"source":null}],"dropped":0,)"
        R"("hits":[{"kind":"flesh","normal":[0.0,0.0,-1.0],"object":"Player","point":[0.0,1.0,4.0],"shooter":"Player/Gun"}],)"
        R"("shots":[{"direction":[0.0,0.0,1.0],"origin":[0.0,1.5,0.0],"shooter":"Player/Gun"}],)"
        R"("sounds":[{"clip":"test_click","source":"Player/Gun/Speaker"}]})");
}

}  // namespace
