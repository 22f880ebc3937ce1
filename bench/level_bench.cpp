// Whole headless frames of the hunting ground at level 10, as the scene holds it and with
// a crowd laid over it, and the game's start-up and memory as a process.
#include "engine/log/log.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/navigation.h"
#include "engine/physics/colliders.h"
#include "engine/random/random.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/widgets.h"
#include "frontend/controls.h"
#include "game/core/constants.h"
#include "kit/player/player_body.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

std::filesystem::path bench_cache() { return std::filesystem::temp_directory_path() / "hunt-bench-navmesh"; }

// Level 10 running: the objective dialogue's OK is tapped, so the animals, the countdown,
// the HUD and every routine run as in play.
struct Level10 {
    engine::Engine e{HUNT_ASSETS};
    bool ok = false;

    Level10() {
        engine::log::set_terminal(false);
        game::Constants::reset_for_tests();
        game::Constants::level = 10;
        if (auto* nav = e.service<engine::Navigation>()) nav->set_cache_dir(bench_cache());
        e.load_scene("GamePlay");
        e.frame(kFrame);
        ok = e.last_load_error().empty() && e.scene().find("FPS Player");
        // The player outlives the measurement: bites and shots would end the level.
        if (auto* body = e.scene().find_component<kit::PlayerBody>()) body->invulnerable = true;
    }

    void run(int frames) {
        if (engine::Button* ok = frontend::button_bound_to(e.scene(), "_GameUIController", "OK")) {
            ok->pointer_down();
            ok->pointer_up(true);
        }
        for (int i = 0; i < frames; ++i) e.frame(kFrame);
    }

    // Adds `n` instances of the templates by turns, standing on the ground at random places
    // of a square around the player that is cut to the terrain; false when a template is
    // missing or the scene has no terrain.
    bool add(const std::vector<std::string>& templates, int n, float half_width) {
        engine::SceneObject* player = e.scene().find("FPS Player");
        auto* ground = e.scene().find_component<engine::TerrainCollider>();
        if (!ground) return false;
        glm::vec3 lo, hi;
        ground->world_bounds(lo, hi);
        const glm::vec3 c = player->transform().position();
        auto across = [&](float centre, float a, float b) {
            return std::clamp(centre + (engine::random().value() * 2 - 1) * half_width, a + 5, b - 5);
        };
        for (int i = 0; i < n; ++i) {
            const std::string& name = templates[static_cast<std::size_t>(i) % templates.size()];
            const float x = across(c.x, lo.x, hi.x), z = across(c.z, lo.z, hi.z);
            // Placed as it is made: made at one point and moved, a thousand would pile into the collision trees there.
            if (!e.loader().instantiate(e.scene(), name, {x, ground->height_at({x, 0, z}), z}, glm::quat(1, 0, 0, 0)))
                return false;
        }
        return true;
    }

    // Agents standing on the navigation mesh, and those of them moving now.
    void count_agents(int& on_mesh, int& moving) {
        on_mesh = moving = 0;
        for (const auto& o : e.scene().objects()) {
            if (o->is_destroyed() || !o->active_in_hierarchy()) continue;
            auto* a = o->get_component<engine::NavAgent>();
            if (!a || !a->is_enabled()) continue;
            on_mesh += a->is_on_nav_mesh();
            moving += glm::length(a->velocity()) > 0.1f;
        }
    }
};

void BM_Level10HeadlessFrame(benchmark::State& state) {
    Level10 level;
    if (!level.ok) return state.SkipWithError("GamePlay did not load");
    level.run(120);  // settled: agents on the mesh, routines going
    for (auto _ : state) level.e.frame(kFrame);
    state.counters["time_scale"] = level.e.time().time_scale;
    state.SetLabel("one 60 fps frame of level 10 as the scene holds it; target <= 25 us");
}
// 200 s of play: within level 10's 350 s countdown, so the level is still running.
BENCHMARK(BM_Level10HeadlessFrame)->Unit(benchmark::kMicrosecond)->Iterations(12000);

// One frame of level 10 with `animals` more animals (the level's species by turns) and a
// tenth as many NPCs, standing on the ground around the player; doubling them should at
// most about double the cost. Most stand idle; the counters say how many agents are on
// the mesh and how many move.
void BM_Level10FrameWithAddedAnimalsAndNpcs(benchmark::State& state) {
    const int animals = static_cast<int>(state.range(0));
    Level10 level;
    if (!level.ok) return state.SkipWithError("GamePlay did not load");
    engine::random().seed(7);
    const std::vector<std::string> species = {"animals/deer",    "animals/wolf", "animals/bear", "animals/gorilla",
                                              "animals/cheetah", "animals/fox",  "animals/hippo"};
    if (!level.add(species, animals, 150)) return state.SkipWithError("an animal template is missing");
    int npcs = 0;
    const std::filesystem::path npc_dir = std::filesystem::path(HUNT_ASSETS) / "templates" / "npc";
    std::vector<std::string> npc_templates;
    for (const char* name : {"poacher", "ranger"})
        if (std::filesystem::exists(npc_dir / (std::string(name) + ".json")))
            npc_templates.push_back(std::string("npc/") + name);
    if (!npc_templates.empty()) {
        npcs = animals / 10;
        if (!level.add(npc_templates, npcs, 150)) return state.SkipWithError("an NPC template did not build");
    }
    level.run(120);
    for (auto _ : state) level.e.frame(kFrame);
    int on_mesh = 0, moving = 0;
    level.count_agents(on_mesh, moving);
    state.counters["animals_added"] = animals;
    state.counters["npcs_added"] = npcs;
    state.counters["agents_on_mesh"] = on_mesh;
    state.counters["agents_moving"] = moving;
    state.SetLabel("target <= 5 ms at 1000 animals and 100 NPCs");
}
BENCHMARK(BM_Level10FrameWithAddedAnimalsAndNpcs)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

// The folder of a benchmarked game's script, store, log and mesh cache (cache/).
std::filesystem::path process_dir() { return std::filesystem::temp_directory_path() / "hunt-bench-process"; }

// Runs the game binary headless with a script; the wall time and the child's peak memory.
bool run_game(const std::string& script_text, double& seconds, long& max_rss_kb) {
    const std::filesystem::path dir = process_dir();
    std::filesystem::create_directories(dir);
    const std::string script = (dir / "script.hunt").string();
    std::ofstream(script) << script_text;
    const std::string prefs = (dir / "prefs.db").string();
    const std::string cache = "XDG_CACHE_HOME=" + (dir / "cache").string();
    std::vector<std::string> args = {HUNT_BINARY, "--headless", "--data",  HUNT_ASSETS,
                                     "--prefs",   prefs,        "--scene", "GamePlay",
                                     "--script",  script,       "--log",   (dir / "log.txt").string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_store = {cache, "HOME=" + dir.string()};
    std::vector<char*> envp;
    for (auto& v : env_store) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, HUNT_BINARY, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    // The child's own peak, read while it runs: its rusage after the wait would also count
    // this process's pages, which the child shared until it started the game.
    int status = 0;
    max_rss_kb = 0;
    const std::string status_file = "/proc/" + std::to_string(pid) + "/status";
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0) return false;
        std::ifstream in(status_file);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("VmHWM:", 0) == 0) max_rss_kb = std::max(max_rss_kb, std::stol(line.substr(6)));
        usleep(2000);
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_ProcessStartToFirstGamePlayFrame(benchmark::State& state) {
    double s = 0;
    long rss = 0;
    if (!run_game("frames 1\n", s, rss)) return state.SkipWithError("the game did not run");  // warms the caches
    for (auto _ : state) {
        if (!run_game("frames 1\n", s, rss)) return state.SkipWithError("the game did not run");
        state.SetIterationTime(s);
    }
    state.SetLabel("process start to the first GamePlay frame and exit; target <= 300 ms");
}
BENCHMARK(BM_ProcessStartToFirstGamePlayFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The same with an empty mesh cache each time, as on the first start after installing:
// the hunt scene's mesh comes with the game's data.
void BM_ProcessStartToFirstGamePlayFrameCold(benchmark::State& state) {
    double s = 0;
    long rss = 0;
    for (auto _ : state) {
        std::filesystem::remove_all(process_dir() / "cache");
        if (!run_game("frames 1\n", s, rss)) return state.SkipWithError("the game did not run");
        state.SetIterationTime(s);
    }
    state.SetLabel("the same with an empty navigation mesh cache; target <= 1.5x the warm start");
}
BENCHMARK(BM_ProcessStartToFirstGamePlayFrameCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Level10ResidentMemory(benchmark::State& state) {
    double s = 0;
    long rss = 0;
    for (auto _ : state) {
        if (!run_game("set _Constants.level 10\nframes 1\ntap _GameUIController.OK\nwait 60\n", s, rss))
            return state.SkipWithError("the game did not run");
        state.SetIterationTime(s);
    }
    state.counters["peak_rss_MB"] = static_cast<double>(rss) / 1024.0;
    state.SetLabel("peak resident memory over a minute of level 10; target <= 150 MB");
}
BENCHMARK(BM_Level10ResidentMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
