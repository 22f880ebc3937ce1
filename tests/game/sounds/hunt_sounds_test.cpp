// What the player hears on the hunting ground as shipped, mixed as the output device gets it.
#include "tests/game/hunt_level.h"

#include "engine/audio/audio.h"
#include "engine/audio/audio_source.h"
#include "engine/scene/frame_events.h"
#include "game/animals/animal_voice.h"
#include "game/core/event_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using engine::Audio;

namespace {

// The next `seconds` of the mix, interleaved stereo, in blocks of the size a frame mixes.
std::vector<float> mix(float seconds) {
    constexpr int kBlock = 735;
    const int frames = static_cast<int>(seconds * Audio::kRate) / kBlock * kBlock;
    std::vector<float> out(2 * static_cast<size_t>(frames));
    for (int at = 0; at < frames; at += kBlock) Audio::current()->render(out.data() + 2 * at, kBlock);
    return out;
}

float peak_of(const engine::AudioClip& clip) {
    float top = 0;
    for (float s : clip.samples()) top = std::max(top, std::abs(s));
    return top;
}

TEST(HuntSceneSound, ShotsOverTheForestNeverReachFullScale) {
    HuntLevel hunt(1);
    hunt.confirm_objective();
    hunt.seconds(2.5f);  // the gun drawn
    int at_full_scale = 0;
    float top = 0;
    // Shot after shot, each with the forest and the shots before it still ringing.
    for (int shot = 0; shot < 6; ++shot) {
        game::EventManager::FirePressed.raise();
        hunt.frames(1);
        game::EventManager::FireReleased.raise();
        hunt.frames(1);
        for (float s : mix(0.25f)) {
            top = std::max(top, std::abs(s));
            at_full_scale += std::abs(s) >= 0.999f;
        }
    }
    EXPECT_EQ(at_full_scale, 0);
    EXPECT_LE(top, Audio::kCeiling + 1e-4f);
    EXPECT_GT(top, 0.3f);  // and still loud
}

TEST(HuntSceneSound, EveryAnimalOfLevelsOneAndTwoCallsWellOverTheForestAsItNoticesThePlayer) {
    for (const int level : {1, 2}) {
        HuntLevel hunt(level);
        hunt.confirm_objective();
        hunt.frames(2);
        const auto* wind = hunt.object("Ambience").get_component<engine::AudioSource>();
        const float forest = Audio::current()->level_of(*wind) * peak_of(*wind->clip);
        std::vector<engine::SceneObject*> animals;
        for (const auto& o : hunt.scene().objects())
            if (o->get_component<game::AnimalVoice>() && o->active_in_hierarchy()) animals.push_back(o.get());
        ASSERT_GE(animals.size(), 4u);
        for (engine::SceneObject* animal : animals) {
            SCOPED_TRACE(std::to_string(level) + " " + animal->name());
            // The player walks up to it until it calls.
            const auto* source = animal->get_component<engine::AudioSource>();
            float heard = -1;
            for (float d = 60; d > 2 && heard < 0; d -= 0.25f) {
                hunt.player().transform().set_position(animal->transform().position() + glm::vec3(d, 0, 0));
                hunt.frames(1);
                for (const auto& s : hunt.engine().events().sounds())
                    if (s.source == animal && s.clip == animal->get_component<game::AnimalVoice>()->callSound)
                        heard = Audio::current()->level_of(*source) * peak_of(*s.clip);
            }
            ASSERT_GE(heard, 0) << "it never called";
            EXPECT_GT(heard, 2 * forest);  // 6 dB over the wind's peaks
        }
    }
}

TEST(HuntSceneSound, TheForestNeverRepeatsItselfExactly) {
    HuntLevel hunt(1);
    hunt.confirm_objective();
    hunt.frames(2);
    // The player stands still far from every animal: the forest is all there is to hear.
    const std::vector<float> first = mix(4), second = mix(4), third = mix(4);
    double apart = 0, level = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        apart += std::abs(first[i] - second[i]) + std::abs(second[i] - third[i]);
        level += 2 * std::abs(second[i]);
    }
    EXPECT_GT(apart, 0.3 * level);  // the wind's four seconds come round, the rest does not with them

    // Birds call now and then, from round the player, and not always the same one.
    hunt.engine().events().keep_sounds(true);
    hunt.seconds(40);
    int birds = 0, kinds = 0;
    for (const auto& k : hunt.engine().events().kept_sounds())
        if (k.from("Birds")) {
            birds += k.count;
            ++kinds;
        }
    EXPECT_GE(birds, 4);
    EXPECT_GE(kinds, 2);
}

}  // namespace
