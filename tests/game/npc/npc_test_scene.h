// Small combat scenes built in code for the NPC tests: flat ground on the terrain layer, the
// kit's player (on the default layer) with a weapon holder and one gun, the "NPC Manager" registry, and NPCs with a
// capsule on the NPC layer, a navigation agent, clips or the "npc" animator, and the kit's
// attack and damage components. AIProbe reaches the NPC's private steps.
#pragma once

#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/assets/assets.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/debug/debug_draw.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/navigation.h"
#include "engine/physics/colliders.h"
#include "engine/random/random.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_object.h"
#include "game/core/constants.h"
#include "game/npc/ai.h"
#include "kit/npc/npc_attack.h"
#include "kit/npc/npc_damage.h"
#include "kit/npc/npc_registry.h"
#include "kit/npc/waypoint_group.h"
#include "kit/player/player_input.h"
#include "kit/player/walker.h"
#include "kit/weapons/weapon.h"
#include "kit/weapons/weapon_holder.h"
#include "tests/support/game_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace game {

// The tests' window on AI's private state and steps.
struct AIProbe {
    static bool CanSeeTarget(game::AI& a) { return a.CanSeeTarget(); }
    static void SetSpeed(game::AI& a, float s) { a.SetSpeed(s); }
    static engine::Transform* PickNextWaypoint(game::AI& a, int n) { return a.PickNextWaypoint(nullptr, n); }
    static engine::RoutineHandle attack(game::AI& a) { return a.start_routine(a.AttackTarget()); }
    static engine::RoutineHandle rotate(game::AI& a, glm::vec3 at) { return a.start_routine(a.RotateTowards(at)); }
    static engine::RoutineHandle footsteps(game::AI& a) { return a.start_routine(a.PlayFootSteps()); }
    static float pick_distance(const game::AI& a) { return a.pickNextWaypointDistance; }
    static float& step_interval(game::AI& a) { return a.stepInterval; }
    static float step_time(const game::AI& a) { return a.stepTime; }
    static bool turning(const game::AI& a) { return a.turning; }
    static bool sight_blocked(const game::AI& a) { return a.sightBlocked; }
    static float target_distance(const game::AI& a) { return a.targetDistance; }
    static const std::vector<engine::RaycastHit>& hits(const game::AI& a) { return a.hits; }
    static bool& count_backwards(game::AI& a) { return a.countBackwards; }
    static engine::Transform* waypoint(const game::AI& a) { return a.curWayPoint; }
    static glm::vec3 post(const game::AI& a) { return a.startPosition; }
    static float& attack_time(game::AI& a) { return a.attackTime; }
    static bool attack_finished(const game::AI& a) { return a.attackFinished; }
    static engine::AudioSource* footstep_source(const game::AI& a) { return a.footStepsFx; }
};

}  // namespace game
using game::AIProbe;

namespace npc_test {

inline constexpr float kStep = 0.02f;  // one physics step per frame
inline constexpr int kTerrainLayer = 10;
inline constexpr int kRockLayer = 11;
inline constexpr int kNpcLayer = 19;
inline constexpr int kBodyLayer = 20;

class NpcScene : public test_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        start_engine(HUNT_TEST_DATA);
        engine_->service<engine::Navigation>()->set_cache_dir({});
        // Bodies are not ground: an NPC's capsule would cut a hole into the mesh under it.
        engine_->service<engine::Navigation>()->set_walkable_layers(~((1u << kNpcLayer) | (1u << kBodyLayer)));
        engine::random().seed(7);
        scene_ = std::make_unique<engine::Scene>("NpcTest");
        registry = &scene_->create_object("NPC Manager").add_component<kit::NpcRegistry>();
    }

    // The scene being set up; asserts that start() has not handed it to the engine yet.
    engine::Scene& scene() {
        EXPECT_NE(scene_, nullptr) << "the scene is built before start()";
        return *scene_;
    }

    // Flat ground around the origin: the navigation mesh and a sight blocker below.
    void ground(float size = 120) {
        auto& g = scene_->create_object("Ground");
        g.set_layer(kTerrainLayer);
        g.transform().set_position({0, -0.5f, 0});
        g.add_component<engine::BoxCollider>().size = {size, 1, size};
    }

    // The kit's player at `at`, carrying one rifle in its weapon holder.
    engine::SceneObject& add_player(glm::vec3 at = {0, 0, 60}) {
        std::string error;
        engine::SceneObject* p = engine_->loader().instantiate(*scene_, "kit/fps_player", nullptr, &error);
        EXPECT_NE(p, nullptr) << error;
        p->transform().set_position(at);
        engine::SceneObject* weapons = p->find_child("Camera Rig/Main Camera/Weapons");
        EXPECT_NE(weapons, nullptr);
        auto& gun_object = scene_->create_object("Rifle", weapons);
        gun = &gun_object.add_component<kit::Weapon>();
        gun->carried = true;
        holder = &weapons->add_component<kit::WeaponHolder>();
        holder->weapon_order = {&gun_object};
        holder->input_object = p;
        player = p;
        walker = p->get_component<kit::Walker>();
        return *p;
    }

    // An NPC at `at` facing +z, 2 m tall with its eye at 1.6 m, clips or the animator.
    game::AI& add_npc(glm::vec3 at, int faction = 2, bool animator = false, const std::string& name = "NPC") {
        auto& n = scene_->create_object(name);
        n.set_layer(kNpcLayer);
        n.transform().set_position(at);
        auto& c = n.add_component<engine::CapsuleCollider>();
        c.radius = 0.4f;
        c.height = 2;
        c.center = {0, 1, 0};
        n.add_component<engine::NavAgent>();
        if (animator) {
            n.add_component<engine::Animator>().controller =
                engine::Assets::instance().find<engine::AnimatorController>("npc");
        } else {
            auto& a = n.add_component<engine::Animation>();
            a.play_automatically = false;
            for (const char* clip : {"idle", "walk", "run", "shoot"})
                a.clips.push_back(engine::Assets::instance().find<engine::AnimationClip>(clip));
        }
        auto& attack = n.add_component<kit::NpcAttack>();
        attack.spread = 0;
        n.add_component<kit::NpcDamage>();
        game::AI& ai = n.add_component<game::AI>();
        ai.factionNum = faction;
        ai.useAnimator = animator;
        ai.eyeHeight = 1.6f;
        return ai;
    }

    // A box on `layer` centred at `at`.
    engine::SceneObject& add_wall(glm::vec3 at, glm::vec3 size, int layer = kRockLayer) {
        auto& w = scene_->create_object("Wall");
        w.set_layer(layer);
        w.transform().set_position(at);
        w.add_component<engine::BoxCollider>().size = size;
        return w;
    }

    kit::WaypointGroup& add_route(const std::vector<glm::vec3>& points) {
        auto& r = scene_->create_object("Route");
        for (std::size_t i = 0; i < points.size(); ++i)
            scene_->create_object("W" + std::to_string(i + 1), &r).transform().set_position(points[i]);
        return r.add_component<kit::WaypointGroup>();
    }

    void start() {
        engine_->load_scene(std::move(scene_));
        engine_->frame(kStep);
    }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) engine_->frame(kStep);
    }
    void run(float seconds) { step(static_cast<int>(seconds / kStep + 0.5f)); }
    double now() const { return engine::time().time; }
    engine::Scene& live() { return engine_->scene(); }

    // Puts the player where the sight and hearing tests want it, holding it still.
    void place_player(glm::vec3 at) { player->transform().set_position(at); }

    std::unique_ptr<engine::Scene> scene_;
    kit::NpcRegistry* registry = nullptr;
    engine::SceneObject* player = nullptr;
    kit::Walker* walker = nullptr;
    kit::Weapon* gun = nullptr;
    kit::WeaponHolder* holder = nullptr;
};

}  // namespace npc_test
