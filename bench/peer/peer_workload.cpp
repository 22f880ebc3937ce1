// The workload the peer benchmark runs on both engines: level 10's hunting ground as the
// game ships it (its terrain, its static colliders, the player at the level's spawn point),
// its own herd taken away, and N animals of the level's species by turns standing at
// seeded random places on the ground. In "react" mode the game's rules run as in play:
// an animal idles until the player is inside one of its volumes. In "chase" mode every
// animal has been shot, so every one heads for the player.
//
//   hunt_peer_workload MODE N FRAMES [--reach M]            prints the mean cost of a 60 fps frame
//   hunt_peer_workload MODE N 0 [--reach M] --export FILE   writes the level data for the peer's project
//
// With --reach M, the animals past the first M stand where none of their volumes comes
// near the player's spawn point (placed again until so): the first M are the same as
// without it, so "react 10000 --reach 1000" is the 1,000-animal workload with 9,000 more
// animals that stay idle, the measure of what an idle animal costs.
//
// Physics runs at 60 Hz, one step a frame, as in the peer.
#include "engine/log/log.h"
#include "engine/math/math.h"
#include "engine/nav/navigation.h"
#include "engine/physics/character_body.h"
#include "engine/physics/colliders.h"
#include "engine/random/random.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/widgets.h"
#include "frontend/controls.h"
#include "game/animals/animal_ai_collider.h"
#include "game/core/constants.h"
#include "kit/npc/npc_brain.h"
#include "kit/npc/npc_spawner.h"
#include "kit/player/player_body.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kWarmUp = 120;  // frames before the measurement: agents placed, chases under way

const char* kSpecies[] = {"deer", "wolf", "bear", "gorilla", "cheetah", "fox", "hippo"};

nlohmann::json vec(glm::vec3 v) { return {v.x, v.y, v.z}; }

bool under_animal(const engine::SceneObject& o) {
    for (const engine::SceneObject* p = &o; p; p = p->parent())
        if (p->compare_tag("Animal")) return true;
    return false;
}

// Whether one of the animal's trigger volumes comes within `margin` of `point`.
bool volumes_reach(const engine::SceneObject& animal, glm::vec3 point, float margin) {
    for (const engine::SceneObject* v : animal.children()) {
        auto* sphere = v->get_component<engine::SphereCollider>();
        if (!sphere || !sphere->is_trigger) continue;
        const engine::Transform& t = v->transform();
        const glm::vec3 s = t.lossy_scale();
        const float radius = sphere->radius * std::max({s.x, s.y, s.z});
        if (glm::distance(t.transform_point(sphere->center), point) < radius + margin) return true;
    }
    return false;
}

// The ground, the solid static colliders, the player and the animals, in world space.
nlohmann::json level_data(engine::Scene& scene, const std::vector<engine::SceneObject*>& animals) {
    nlohmann::json out;
    auto* ground = scene.find_component<engine::TerrainCollider>();
    const glm::vec3 origin = ground->object().transform().transform_point(ground->center);
    out["terrain"] = {{"origin", vec(origin)},
                      {"size", vec(ground->size)},
                      {"resolution", ground->resolution},
                      {"heights", ground->samples()}};
    nlohmann::json statics = nlohmann::json::array();
    for (const auto& o : scene.objects()) {
        if (o->is_destroyed() || !o->active_in_hierarchy() || under_animal(*o)) continue;
        for (const auto& c : o->components()) {
            auto* col = dynamic_cast<engine::Collider*>(c.get());
            if (!col || !col->is_enabled() || col->is_trigger || dynamic_cast<engine::CharacterBody*>(col)) continue;
            const engine::Transform& t = o->transform();
            const glm::vec3 s = t.lossy_scale();
            const glm::quat q = t.rotation();
            nlohmann::json e = {{"name", o->name()},
                                {"tag", o->tag()},
                                {"position", vec(t.transform_point(col->center))},
                                {"rotation", {q.x, q.y, q.z, q.w}}};
            if (auto* b = dynamic_cast<engine::BoxCollider*>(col)) {
                e["shape"] = "box";
                e["size"] = vec(b->size * s);
            } else if (auto* cap = dynamic_cast<engine::CapsuleCollider*>(col)) {
                e["shape"] = "capsule";
                e["radius"] = cap->radius * std::max(s.x, s.z);
                e["height"] = cap->height * s.y;
                e["direction"] = cap->direction;
            } else if (auto* sp = dynamic_cast<engine::SphereCollider*>(col)) {
                e["shape"] = "sphere";
                e["radius"] = sp->radius * std::max({s.x, s.y, s.z});
            } else {
                continue;  // the terrain
            }
            statics.push_back(e);
        }
    }
    out["statics"] = statics;
    out["player"] = vec(scene.find("FPS Player")->transform().position());
    nlohmann::json list = nlohmann::json::array();
    for (engine::SceneObject* a : animals) {
        auto* ai = a->get_component<game::AnimalAiCollider>();
        auto* body = a->get_component<engine::CapsuleCollider>();
        nlohmann::json e = {{"species", a->name()},
                            {"position", vec(a->transform().position())},
                            {"yaw", a->transform().euler_angles().y},
                            {"predator", ai->AttackAbleAnimal},
                            {"damage", ai->damagePower},
                            {"capsule",
                             {{"radius", body->radius},
                              {"height", body->height},
                              {"center", vec(body->center)},
                              {"direction", body->direction}}}};
        nlohmann::json volumes = nlohmann::json::array();
        for (engine::SceneObject* v : a->children()) {
            auto* sphere = v->get_component<engine::SphereCollider>();
            if (!sphere || !sphere->is_trigger) continue;
            volumes.push_back({{"radius", sphere->radius},
                               {"offset", vec(v->transform().local_position() + sphere->center)},
                               {"attack", v->compare_tag("AttackingCollider")}});
        }
        e["volumes"] = volumes;
        list.push_back(e);
    }
    out["animals"] = list;
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const auto usage = [&] {
        std::fprintf(stderr, "usage: %s react|chase ANIMALS FRAMES [--reach M] [--export FILE]\n", argv[0]);
        return 2;
    };
    if (argc < 4 || (std::string(argv[1]) != "react" && std::string(argv[1]) != "chase")) return usage();
    const bool chase = std::string(argv[1]) == "chase";
    const int count = std::atoi(argv[2]);
    const int frames = std::atoi(argv[3]);
    std::string export_file;
    int reach = count;  // the animals that may stand where they sense the player
    for (int i = 4; i < argc; i += 2) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return usage();
        if (option == "--export") export_file = argv[i + 1];
        else if (option == "--reach") reach = std::atoi(argv[i + 1]);
        else return usage();
    }

    engine::log::set_terminal(false);
    game::Constants::reset_for_tests();
    game::Constants::level = 10;
    engine::Engine e(HUNT_ASSETS);
    if (auto* nav = e.service<engine::Navigation>())
        nav->set_cache_dir(std::filesystem::temp_directory_path() / "hunt-peer-navmesh");
    e.time().fixed_frame_time = kFrame;
    e.load_scene("GamePlay");
    e.frame(kFrame);
    engine::Scene& scene = e.scene();
    engine::SceneObject* herd = scene.find("Level10Animals");
    auto* ground = scene.find_component<engine::TerrainCollider>();
    if (!e.last_load_error().empty() || !herd || !ground || !scene.find("FPS Player")) {
        std::fprintf(stderr, "GamePlay did not load as level 10\n");
        return 1;
    }
    herd->set_active(false);  // the level's own animals and its poachers
    // Its poacher spawner has already made its first poacher, which lives at the scene's
    // root: switching the herd off leaves it hunting the player, so it goes too.
    std::vector<kit::NpcSpawner*> spawners;
    scene.find_components(spawners, true);
    for (kit::NpcSpawner* spawner : spawners)
        for (kit::NpcBrain* npc : std::vector<kit::NpcBrain*>(spawner->alive())) scene.destroy(npc->object());
    if (auto* body = scene.find_component<kit::PlayerBody>()) body->invulnerable = true;
    if (engine::Button* ok = frontend::button_bound_to(scene, "_GameUIController", "OK")) {
        ok->pointer_down();  // the objective dialogue stops game time until it is waved away
        ok->pointer_up(true);
    }

    glm::vec3 lo, hi;
    ground->world_bounds(lo, hi);
    const glm::vec3 spawn = scene.find("FPS Player")->transform().position();
    constexpr float kReachMargin = 3;  // m; the player's capsule and a step or two
    engine::Random rng(17);
    std::vector<engine::SceneObject*> animals;
    for (int i = 0; i < count; ++i) {
        const std::string species = kSpecies[i % 7];
        engine::SceneObject* a = nullptr;
        for (;;) {
            const float x = rng.range(lo.x + 5, hi.x - 5), z = rng.range(lo.z + 5, hi.z - 5);
            const glm::vec3 at{x, ground->height_at({x, 0, z}), z};
            const glm::quat facing = engine::math::euler({0, rng.range(0.0f, 360.0f), 0});
            a = e.loader().instantiate(scene, "animals/" + species, at, facing);
            if (!a) {
                std::fprintf(stderr, "no template animals/%s\n", species.c_str());
                return 1;
            }
            if (i < reach || !volumes_reach(*a, spawn, kReachMargin)) break;
            scene.destroy_now(*a);
        }
        a->set_name(species);
        if (chase) a->get_component<game::AnimalAiCollider>()->hitted = true;
        animals.push_back(a);
    }
    if (!export_file.empty()) {
        std::ofstream(export_file) << level_data(scene, animals).dump();
        return 0;
    }

    for (int i = 0; i < kWarmUp; ++i) e.frame(kFrame);
    const uint64_t steps = e.time().physics_step_count;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) e.frame(kFrame);
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    int moving = 0;
    for (engine::SceneObject* a : animals) {
        auto* ai = a->get_component<game::AnimalAiCollider>();
        moving += ai->follow || ai->hitted;
    }
    std::printf("mean_us=%.2f frames=%d steps_per_frame=%.2f animals=%d reacting=%d\n", us / frames, frames,
                static_cast<double>(e.time().physics_step_count - steps) / frames, count, moving);
    return 0;
}
