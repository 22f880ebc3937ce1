// The navigation service: a Recast/Detour mesh of the scene's walkable static geometry,
// path queries on it, and the crowd that moves NavAgents.
//
// The walkable geometry is every enabled, non-trigger collider on a walkable layer whose
// object has no rigid body (dynamic or kinematic bodies move, so they are never ground).
// Boxes standing on the ground become holes: their sides are too steep and their tops
// too high to step onto, and the ground inside box, sphere and capsule colliders is closed
// off (a tall box's top stays as an island no agent can reach). The mesh is built when a scene that holds agents starts
// (else at the first query or agent) and kept in a cache file keyed by the geometry and the build settings, so that the
// next load of the same scene reads it instead. The game ships the meshes of its own scenes, baked ahead, in a pack in
// its data folder (navmesh.pack, each under the same key), read before the cache: a first start builds nothing, and a
// scene changed since the pack was baked misses it and is built and cached as before.
//
// Only agents under way are in the crowd: an agent without a destination, or stopped,
// stands on the mesh where it was placed and costs nothing per frame; it joins the crowd
// when it is given a destination (or resumed) and leaves it on arrival or when stopped.
// Standing agents are therefore not avoided by moving ones, and with nobody under way the
// crowd does no work at all. Agents far from the scene's audio listener (the player's ears)
// and from their destination move every second step (beyond 40 m) or every fourth (beyond
// 100 m), by that many steps' way. The crowd has no fixed size: when more agents
// set off than it holds, it is made anew, large enough, and those under way move to it with their paths.
#pragma once

#include "engine/nav/nav_mesh_build.h"
#include "engine/scene/engine.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

class dtCrowd;
struct dtCrowdAgent;
class dtNavMeshQuery;
class dtQueryFilter;

namespace engine {

class NavAgent;

// How the current mesh came about.
struct NavBuildReport {
    bool from_cache = false;    // read from a file (shipped or cached) instead of built
    bool from_shipped = false;  // the file was the pack shipped with the game
    int tiles = 0;
    int polygons = 0;
    std::size_t bytes = 0;             // of tile data
    uint64_t key = 0;                  // content key of the geometry and settings
    double gather_seconds = 0;         // collecting the triangles and hashing them
    double build_seconds = 0;          // Recast and Detour (0 when read from the cache)
    double load_seconds = 0;           // reading the cache file (0 when built)
    std::filesystem::path cache_file;  // empty when the cache is off
};

class Navigation : public EngineService {
public:
    // Agents the crowd holds when it is first made; it grows whenever more set off.
    static constexpr int kInitialCrowdCapacity = 64;
    // A new destination within this distance (m) of the last one moves the end of the
    // planned path instead of planning a new one.
    static constexpr float kReplanDistance = 1.0f;

    Navigation();
    ~Navigation() override;

    void scene_started(Scene& scene) override;
    void scene_ending(Scene& scene) override;
    void navigation_step(Scene& scene, float dt) override;

    // The folder of cached meshes; empty turns the cache off. Defaults to
    // $XDG_CACHE_HOME/hunt/navmesh, else ~/.cache/hunt/navmesh.
    void set_cache_dir(std::filesystem::path dir) { cache_dir_ = std::move(dir); }
    const std::filesystem::path& cache_dir() const { return cache_dir_; }
    static std::filesystem::path default_cache_dir();
    // The pack of meshes shipped with the game, read before the cache; empty turns it off.
    // Defaults to navmesh.pack in the engine's data folder.
    void set_shipped_pack(std::filesystem::path file) { shipped_pack_ = std::move(file); }
    const std::filesystem::path& shipped_pack() const { return shipped_pack_; }

    // Layers whose colliders are ground (bit per layer, default all); used by the next build.
    void set_walkable_layers(uint32_t mask) { walkable_layers_ = mask; }
    uint32_t walkable_layers() const { return walkable_layers_; }
    // Used by the next build.
    void set_build_settings(const NavBuildSettings& s) { settings_ = s; }
    const NavBuildSettings& build_settings() const { return settings_; }

    // Gathers the scene's walkable geometry and builds its mesh now, or reads it from the
    // cache; agents rejoin the new mesh. False when there is nothing walkable.
    bool build(Scene& scene);
    // The triangles that a build of the scene would use.
    void gather_geometry(Scene& scene, NavGeometry& out) const;
    bool has_mesh() const { return mesh_ != nullptr; }
    bool last_load_from_cache() const { return report_.from_cache; }
    const NavBuildReport& last_build() const { return report_; }

    // The nearest point of the mesh within max_distance of pos.
    bool sample_position(glm::vec3 pos, float max_distance, glm::vec3& out);
    // The corners of the shortest path from the mesh point nearest `from` to the one nearest
    // `to`, both ends included. False when either end is off the mesh, or when `to` cannot
    // be reached (corners then lead to the closest point that can).
    bool find_path(glm::vec3 from, glm::vec3 to, std::vector<glm::vec3>& corners);
    // Walks the mesh surface from `from` towards `to`: true when a wall is met first, with
    // `hit` the point of the wall; false with `hit` at `to` (or off the mesh: at `from`).
    bool raycast(glm::vec3 from, glm::vec3 to, glm::vec3& hit);

    // The mesh's surface as a triangle list (three points a triangle), for debug drawing.
    void debug_triangles(std::vector<glm::vec3>& out) const;
    // Agents in the crowd now: those under way.
    int crowd_agent_count() const { return static_cast<int>(movers_.size()); }
    // Agents the crowd has room for before it grows.
    int crowd_capacity() const { return crowd_capacity_; }
    // Paths planned from scratch / ends of paths moved instead, since the mesh was built.
    uint64_t paths_planned() const { return paths_planned_; }
    uint64_t paths_adjusted() const { return paths_adjusted_; }
    // Steps in which the crowd moved its agents, since the service was made (none while
    // every agent stands still).
    uint64_t crowd_updates() const { return crowd_updates_; }

private:
    friend class NavAgent;

    void add_agent(NavAgent& agent);
    void remove_agent(NavAgent& agent);
    // Builds for the live scene if that has not been tried yet; true when a mesh exists.
    bool ensure_mesh();
    void release_mesh();
    // Stands the agent (out of the crowd) on the mesh point nearest `pos`, moving its object
    // there; false (not on the mesh) when none is near.
    bool place(NavAgent& agent, glm::vec3 pos);
    // Puts the agent in the crowd at the mesh point nearest `pos`; false when none is near.
    bool join(NavAgent& agent, glm::vec3 pos);
    void leave(NavAgent& agent);
    // Adds the agent to the crowd at `p` (a point of the mesh), without a target; false when full.
    bool enter_crowd(NavAgent& agent, glm::vec3 p);
    // Moves the agent to the lane that moves every `lane` steps, rescaling its velocities.
    void set_lane(NavAgent& agent, dtCrowdAgent& crowd_agent, int lane);
    // Shortens the paths of a slice of the agents under way where a later corner is in sight.
    void optimize_paths();
    // nearest() for a destination, remembering the last point asked for.
    bool nearest_destination(glm::vec3 target, unsigned int& ref, glm::vec3& out);
    // Reads the mesh of report_.key from the shipped pack, else the cache; none when neither has it.
    void read_stored_mesh(NavBuildOutput& output);
    // The crowd made anew with room for `capacity` agents, those under way moved to it.
    bool make_crowd(int capacity);
    // Whether the agent should be in the crowd: on the mesh, with a destination, not stopped.
    static bool under_way(const NavAgent& agent);
    // Keeps the agent in the list of strays exactly while it is off the mesh.
    void set_stray(NavAgent& agent, bool stray);
    // Notes that the agent may have to join or leave the crowd at the next step.
    void queue(NavAgent& agent);
    // Joins or leaves every queued agent as under_way says.
    void settle_queue();
    void apply_params(NavAgent& agent);
    bool request_target(NavAgent& agent);
    // Moves the end of the agent's path to its new destination when that is near the old
    // one and the way there is open; false when a new path must be planned.
    bool adjust_target(NavAgent& agent, glm::vec3 previous);
    void place_object(NavAgent& agent, float dt);
    bool nearest(glm::vec3 pos, const float* half_extents, unsigned int& ref, glm::vec3& out) const;
    // Half extents of the box searched for the mesh point nearest an agent or a destination.
    static const float* place_extents();
    // Length of the straight path through the polygons, or infinity.
    float path_length(glm::vec3 from, glm::vec3 to, const unsigned int* path, int count);
    // Length of the shortest path between two points, or infinity when there is none.
    float path_distance(glm::vec3 from, glm::vec3 to);

    std::filesystem::path cache_dir_;
    std::filesystem::path shipped_pack_;
    uint32_t walkable_layers_ = ~0u;
    NavBuildSettings settings_;
    NavBuildReport report_;

    Scene* scene_ = nullptr;  // live between scene_started and scene_ending
    bool build_tried_ = false;
    NavMeshPtr mesh_;
    dtNavMeshQuery* query_ = nullptr;
    dtQueryFilter* filter_ = nullptr;
    dtCrowd* crowd_ = nullptr;
    int crowd_capacity_ = 0;
    uint64_t paths_planned_ = 0, paths_adjusted_ = 0;
    uint64_t crowd_updates_ = 0;
    std::size_t visibility_cursor_ = 0;  // the next agent of movers_ to look for a shortcut
    // The last destination asked for and the mesh point nearest it.
    struct TargetCache {
        bool valid = false, found = false;
        glm::vec3 asked{0}, point{0};
        unsigned int ref = 0;
    } target_cache_;
    std::vector<NavAgent*> agents_;   // every enabled agent, joined or not
    std::vector<NavAgent*> movers_;   // the agents in the crowd
    std::vector<NavAgent*> queue_;    // agents that may join or leave at the next step
    std::vector<NavAgent*> strays_;   // agents off the mesh, placed again when a script moves them
    std::vector<NavAgent*> skipped_;  // far agents sitting this step out
    std::vector<NavAgent*> doubled_;  // far agents making up for the steps they sat out
    std::vector<unsigned int> path_;  // scratch polygon path of the queries
    std::vector<float> straight_;     // scratch corners of the queries
    std::vector<glm::vec3> corners_;  // scratch corners of path_distance
};

HUNT_SERVICE(Navigation, 200);

}  // namespace engine
