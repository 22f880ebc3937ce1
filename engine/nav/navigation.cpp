#include "engine/nav/navigation.h"

#include "engine/physics/character_body.h"

#include "engine/audio/audio_listener.h"
#include "engine/log/log.h"
#include "engine/math/math.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_cache.h"
#include "engine/physics/character_body.h"
#include "engine/physics/colliders.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/scene.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourObstacleAvoidance.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace engine {
namespace {

constexpr int kQueryNodes = 4096;
constexpr int kMaxPathPolys = 2048;
constexpr int kMaxCorners = 512;
constexpr float kPlaceExtents[3] = {5, 10, 5};
// Half extents of the first, cheaper search for the mesh point nearest a point.
constexpr float kNearExtents[3] = {1, 1, 1};
// An agent this close to the end of its path (horizontally) has arrived.
constexpr float kArriveDistance = 0.05f;
// Obstacle avoidance quality of the agents: see set_avoidance_presets.
constexpr unsigned char kAvoidance = 1;
// Steps between two searches of one agent for a shortcut past its next corner.
constexpr std::size_t kVisibilityPeriod = 8;
// Agents farther than these distances (m, horizontally) from the scene's listener, and
// kDetailArrival (m) from their destination, move every second or every fourth step by
// that many steps' way. An agent goes back to a faster lane kLaneMargin (m) nearer.
constexpr float kDetailDistance = 40;
constexpr float kFarDistance = 100;
constexpr float kLaneMargin = 2;
constexpr float kDetailArrival = 5;

// The lane (steps between two moves) of an agent at `d` m from the listener, now in `lane`.
int lane_at(float d, int lane) {
    auto beyond = [&](float limit, int l) { return d > limit + (lane < l ? kLaneMargin : 0.0f); };
    return beyond(kFarDistance, 4) ? 4 : beyond(kDetailDistance, 2) ? 2 : 1;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

glm::vec3 vec(const float* p) { return {p[0], p[1], p[2]}; }

float distance_2d(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Avoidance from cheap (0) to thorough (3); the crowd's own default is costlier than a
// game with hundreds of animals can pay every frame.
void set_avoidance_presets(dtCrowd& crowd) {
    dtObstacleAvoidanceParams p = *crowd.getObstacleAvoidanceParams(0);
    p.velBias = 0.5f;
    const unsigned char presets[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int i = 0; i < 4; ++i) {
        p.adaptiveDivs = presets[i][0];
        p.adaptiveRings = presets[i][1];
        p.adaptiveDepth = presets[i][2];
        crowd.setObstacleAvoidanceParams(i, &p);
    }
}

dtCrowdAgentParams crowd_params(NavAgent& a) {
    dtCrowdAgentParams p{};
    p.radius = std::max(0.05f, a.radius);
    p.height = std::max(0.1f, a.height);
    p.maxAcceleration = std::max(0.0f, a.acceleration);
    p.maxSpeed = std::max(0.0f, a.speed);
    // Neighbours and walls are gathered within eight radii (about three metres round a
    // deer): a herd that chases runs one way, and what comes closer is met in time. The
    // grid walks about half the cells it would at twelve, the walls are gathered again
    // less far, and fewer neighbours are sampled against and pushed apart from.
    p.collisionQueryRange = p.radius * 8;
    p.pathOptimizationRange = p.radius * 30;
    p.separationWeight = 2;
    // The shortcuts past the next corner are sought by navigation_step, a slice of the
    // agents each step, and avoidance is switched on there only while there is something to avoid.
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = kAvoidance;
    p.queryFilterType = 0;
    p.userData = &a;
    return p;
}

// Stops the agent dead: the crowd would otherwise brake it over a few frames.
void halt(dtCrowdAgent& ag) {
    dtVset(ag.vel, 0, 0, 0);
    dtVset(ag.nvel, 0, 0, 0);
    dtVset(ag.dvel, 0, 0, 0);
    ag.desiredSpeed = 0;
}

}  // namespace

Navigation::Navigation()
    : cache_dir_(default_cache_dir()), path_(kMaxPathPolys), straight_(static_cast<std::size_t>(kMaxCorners) * 3) {
    filter_ = new dtQueryFilter();
    filter_->setIncludeFlags(kNavPolyWalk);
    if (Engine::exists() && !Engine::current().data_dir().empty())
        shipped_pack_ = Engine::current().data_dir() / "navmesh.pack";
}

Navigation::~Navigation() {
    release_mesh();
    for (NavAgent* a : agents_) a->nav_ = nullptr;
    delete filter_;
}

std::filesystem::path Navigation::default_cache_dir() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) return std::filesystem::path(xdg) / "hunt" / "navmesh";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".cache" / "hunt" / "navmesh";
    return {};
}

void Navigation::scene_started(Scene& scene) {
    scene_ = &scene;
    build_tried_ = false;
    // Scenes without agents build on first use, so that menus and physics-only scenes pay nothing.
    if (!agents_.empty()) ensure_mesh();
}

void Navigation::scene_ending(Scene&) {
    release_mesh();
    scene_ = nullptr;
    build_tried_ = false;
}

bool Navigation::ensure_mesh() {
    if (mesh_) return true;
    if (!scene_ || build_tried_) return false;
    return build(*scene_);
}

void Navigation::release_mesh() {
    for (NavAgent* a : agents_) {
        a->crowd_index_ = -1;
        a->coasting_ = false;
        a->placed_ = false;
        a->queued_ = false;
        a->stray_ = false;
    }
    movers_.clear();
    queue_.clear();
    strays_.clear();
    dtFreeCrowd(crowd_);
    crowd_ = nullptr;
    crowd_capacity_ = 0;
    target_cache_ = {};
    dtFreeNavMeshQuery(query_);
    query_ = nullptr;
    mesh_.reset();
}

void Navigation::gather_geometry(Scene& scene, NavGeometry& out) const {
    out.vertices.clear();
    out.indices.clear();
    for (const auto& object : scene.objects()) {
        if (object->is_destroyed() || !object->active_in_hierarchy()) continue;
        const int layer = object->layer();
        if (layer < 0 || layer > 31 || !(walkable_layers_ & (1u << layer))) continue;
        for (const auto& c : object->components()) {
            const auto* collider = dynamic_cast<const Collider*>(c.get());
            if (!collider || !collider->is_enabled() || collider->is_trigger) continue;
            if (collider->attached_rigidbody()) continue;                // moving bodies are never ground
            if (dynamic_cast<const CharacterBody*>(collider)) continue;  // nor is a walking character
            const std::size_t first = out.vertices.size();
            collider->append_triangles(out.vertices, out.indices);
            const ColliderShape shape = collider->shape();
            if (shape == ColliderShape::Box || shape == ColliderShape::Sphere || shape == ColliderShape::Capsule)
                out.add_volume(first);
        }
    }
}

void Navigation::read_stored_mesh(NavBuildOutput& output) {
    if (!cache_dir_.empty()) report_.cache_file = nav_cache_file(cache_dir_, report_.key);
    const auto load_start = std::chrono::steady_clock::now();
    NavCacheRead status;
    // A pack without this scene's mesh says nothing: the cache and the build stand behind it.
    if (!shipped_pack_.empty()) {
        mesh_ = read_nav_pack(shipped_pack_, report_.key, status, output);
        report_.from_shipped = mesh_ != nullptr;
    }
    if (!mesh_ && !report_.cache_file.empty()) mesh_ = read_nav_cache(report_.cache_file, report_.key, status, output);
    if (!mesh_) return;
    report_.from_cache = true;
    report_.load_seconds = seconds_since(load_start);
}

bool Navigation::build(Scene& scene) {
    release_mesh();
    build_tried_ = true;
    report_ = {};
    const auto start = std::chrono::steady_clock::now();
    NavGeometry geometry;
    gather_geometry(scene, geometry);
    if (geometry.indices.empty()) {
        if (!agents_.empty()) log::info("navigation: scene '{}' has no walkable geometry; no mesh", scene.name());
        return false;
    }
    report_.key = nav_content_key(geometry, settings_);
    report_.gather_seconds = seconds_since(start);

    NavBuildOutput output;
    read_stored_mesh(output);
    if (!mesh_) {
        const auto build_start = std::chrono::steady_clock::now();
        mesh_ = build_nav_mesh(geometry, settings_, output);
        report_.build_seconds = seconds_since(build_start);
        if (!mesh_) {
            log::warn("navigation: scene '{}' has no walkable ground for agents; no mesh", scene.name());
            return false;
        }
        if (!report_.cache_file.empty()) write_nav_cache(report_.cache_file, report_.key, *mesh_);
    }
    report_.tiles = output.tiles;
    report_.polygons = output.polygons;
    report_.bytes = output.bytes;

    query_ = dtAllocNavMeshQuery();
    paths_planned_ = paths_adjusted_ = 0;
    if (!query_ || dtStatusFailed(query_->init(mesh_.get(), kQueryNodes)) || !make_crowd(kInitialCrowdCapacity)) {
        log::error("navigation: the queries or the crowd could not be set up for scene '{}'", scene.name());
        release_mesh();
        return false;
    }
    for (NavAgent* a : agents_) place(*a, a->transform().position());
    return true;
}

bool Navigation::make_crowd(int capacity) {
    dtCrowd* next = dtAllocCrowd();
    if (!next || !next->init(capacity, std::max(1.0f, settings_.agent_radius * 2), mesh_.get())) {
        dtFreeCrowd(next);
        return false;
    }
    set_avoidance_presets(*next);
    next->getEditableFilter(0)->setIncludeFlags(kNavPolyWalk);
    dtCrowd* old = crowd_;
    crowd_ = next;
    crowd_capacity_ = capacity;
    // The agents under way move to the new crowd as they are, with their paths: planning a
    // big herd's paths again would keep it waiting for the path queue for seconds.
    std::vector<NavAgent*> moving;
    moving.swap(movers_);
    for (NavAgent* a : moving) {
        const dtCrowdAgent& was = *old->getAgent(a->crowd_index_);
        a->crowd_index_ = -1;
        const int was_lane = a->lane_;
        if (!enter_crowd(*a, vec(was.npos))) continue;  // cannot fail: the new crowd is larger
        dtCrowdAgent& ag = *crowd_->getEditableAgent(a->crowd_index_);
        const bool on_path =
            was.targetState == DT_CROWDAGENT_TARGET_VALID || was.targetState == DT_CROWDAGENT_TARGET_VELOCITY;
        if (on_path && was.corridor.getPathCount() > 0 && ag.corridor.getFirstPoly() == was.corridor.getFirstPoly()) {
            ag.corridor.setCorridor(was.corridor.getTarget(), was.corridor.getPath(), was.corridor.getPathCount());
            ag.targetState = was.targetState;
            ag.targetRef = was.targetRef;
            dtVcopy(ag.targetPos, was.targetPos);
            ag.partial = was.partial;
            dtVcopy(ag.vel, was.vel);
            dtVcopy(ag.dvel, was.dvel);
            dtVcopy(ag.nvel, was.nvel);
            ag.desiredSpeed = was.desiredSpeed;
            a->lane_ = was_lane;
            a->coasting_ = a->coasting_ && was.targetState == DT_CROWDAGENT_TARGET_VELOCITY;
        } else if (a->has_destination_ && !a->stopped_) {
            request_target(*a);
        }
    }
    dtFreeCrowd(old);
    return true;
}

bool Navigation::under_way(const NavAgent& a) { return a.placed_ && a.has_destination_ && !a.stopped_; }

void Navigation::queue(NavAgent& a) {
    if (a.queued_ || !crowd_) return;
    a.queued_ = true;
    queue_.push_back(&a);
}

void Navigation::settle_queue() {
    // The crowd grows once to hold every agent setting off now, rather than doubling again
    // and again while a herd joins.
    std::size_t joining = 0;
    for (NavAgent* a : queue_) joining += under_way(*a) && a->crowd_index_ < 0;
    const std::size_t needed = movers_.size() + joining;
    if (needed > static_cast<std::size_t>(crowd_capacity_)) {
        int capacity = std::max(crowd_capacity_, kInitialCrowdCapacity);
        while (static_cast<std::size_t>(capacity) < needed) capacity *= 2;
        if (!make_crowd(capacity)) log::error("navigation: the crowd could not grow to {} agents", capacity);
    }
    // Joining may still grow the crowd, which leaves the queue alone.
    for (std::size_t i = 0; i < queue_.size(); ++i) {
        NavAgent& a = *queue_[i];
        a.queued_ = false;
        const bool in = a.crowd_index_ >= 0;
        if (under_way(a) && !in) {
            if (!join(a, a.transform().position())) a.has_destination_ = false;
        } else if (!under_way(a) && in) {
            leave(a);
        }
    }
    queue_.clear();
}

void Navigation::set_stray(NavAgent& a, bool stray) {
    if (a.stray_ == stray) return;
    a.stray_ = stray;
    if (stray) strays_.push_back(&a);
    else strays_.erase(std::find(strays_.begin(), strays_.end(), &a));
}

bool Navigation::place(NavAgent& a, glm::vec3 pos) {
    unsigned int ref;
    glm::vec3 p;
    a.placed_ = nearest(pos, kPlaceExtents, ref, p);
    set_stray(a, !a.placed_);
    if (!a.placed_) {
        a.written_version_ = a.transform().version();
        return false;
    }
    Transform& t = a.transform();
    if (glm::any(glm::notEqual(t.position(), p))) t.set_position(p);
    a.written_position_ = p;
    a.written_version_ = t.version();
    if (a.pending_destination_) {
        a.pending_destination_ = false;
        glm::vec3 target;
        a.has_destination_ = nearest(a.destination_, kPlaceExtents, a.destination_ref_, target);
        if (a.has_destination_) a.destination_ = target;
    }
    if (under_way(a)) queue(a);
    return true;
}

bool Navigation::nearest(glm::vec3 pos, const float* half_extents, unsigned int& ref, glm::vec3& out) const {
    ref = 0;
    if (!query_) return false;
    float p[3];
    // Most points asked about stand on the mesh: a small box finds them at a fraction of the
    // cost of the whole search box, and whatever it finds is nearer than anything outside it.
    const float near_box[3] = {std::min(half_extents[0], kNearExtents[0]), std::min(half_extents[1], kNearExtents[1]),
                               std::min(half_extents[2], kNearExtents[2])};
    if (dtStatusSucceed(query_->findNearestPoly(&pos.x, near_box, filter_, &ref, p)) && ref != 0 &&
        glm::distance(vec(p), pos) <= std::min({near_box[0], near_box[1], near_box[2]})) {
        out = vec(p);
        return true;
    }
    ref = 0;
    if (dtStatusFailed(query_->findNearestPoly(&pos.x, half_extents, filter_, &ref, p)) || ref == 0) return false;
    out = vec(p);
    return true;
}

bool Navigation::join(NavAgent& a, glm::vec3 pos) {
    if (!crowd_) return false;
    unsigned int ref;
    glm::vec3 p;
    if (!nearest(pos, kPlaceExtents, ref, p)) {
        a.placed_ = false;
        set_stray(a, true);
        a.written_version_ = a.transform().version();
        return false;
    }
    if (!enter_crowd(a, p)) {
        // Full: a crowd twice the size takes everyone under way, then this agent.
        if (!make_crowd(crowd_capacity_ * 2) || !enter_crowd(a, p)) {
            log::error("navigation: the crowd could not grow past {} agents; the agent on '{}' stands still",
                       crowd_capacity_, a.object().name());
            return false;
        }
    }
    a.coasting_ = false;
    if (a.pending_destination_) {
        a.pending_destination_ = false;
        glm::vec3 target;
        a.has_destination_ = nearest(a.destination_, kPlaceExtents, a.destination_ref_, target);
        if (a.has_destination_) a.destination_ = target;
    }
    if (a.has_destination_ && !a.stopped_) request_target(a);
    return true;
}

bool Navigation::enter_crowd(NavAgent& a, glm::vec3 p) {
    const dtCrowdAgentParams params = crowd_params(a);
    const int idx = crowd_->addAgent(&p.x, &params);
    if (idx < 0) return false;
    a.crowd_index_ = idx;
    a.placed_ = true;
    set_stray(a, false);
    a.mover_slot_ = movers_.size();
    movers_.push_back(&a);
    a.applied_[0] = a.speed;
    a.applied_[1] = a.acceleration;
    a.applied_[2] = a.radius;
    a.applied_[3] = a.height;
    a.lane_ = 1;
    return true;
}

void Navigation::leave(NavAgent& a) {
    if (a.crowd_index_ < 0) return;
    if (crowd_) crowd_->removeAgent(a.crowd_index_);
    a.crowd_index_ = -1;
    a.coasting_ = false;
    NavAgent* last = movers_.back();
    movers_[a.mover_slot_] = last;
    last->mover_slot_ = a.mover_slot_;
    movers_.pop_back();
}

void Navigation::add_agent(NavAgent& a) {
    a.nav_ = this;
    agents_.push_back(&a);
    a.written_version_ = a.transform().version();
    a.written_position_ = a.transform().position();
    if (!scene_) return;  // the scene is still starting: it is placed when the mesh is built
    if (ensure_mesh()) place(a, a.written_position_);
}

void Navigation::remove_agent(NavAgent& a) {
    leave(a);
    if (a.queued_) {
        queue_.erase(std::find(queue_.begin(), queue_.end(), &a));
        a.queued_ = false;
    }
    set_stray(a, false);
    a.placed_ = false;
    a.has_destination_ = false;
    a.pending_destination_ = false;
    auto it = std::find(agents_.begin(), agents_.end(), &a);
    if (it != agents_.end()) {
        *it = agents_.back();
        agents_.pop_back();
    }
    a.nav_ = nullptr;
}

void Navigation::apply_params(NavAgent& a) {
    if (a.applied_[0] == a.speed && a.applied_[1] == a.acceleration && a.applied_[2] == a.radius &&
        a.applied_[3] == a.height)
        return;
    a.applied_[0] = a.speed;
    a.applied_[1] = a.acceleration;
    a.applied_[2] = a.radius;
    a.applied_[3] = a.height;
    const dtCrowdAgentParams params = crowd_params(a);
    crowd_->updateAgentParameters(a.crowd_index_, &params);
}

bool Navigation::request_target(NavAgent& a) {
    a.coasting_ = false;
    ++paths_planned_;
    return crowd_->requestMoveTarget(a.crowd_index_, a.destination_ref_, &a.destination_.x);
}

bool Navigation::adjust_target(NavAgent& a, glm::vec3 previous) {
    // The last straight stretch heads for the destination itself, so one asked again stays on it.
    if (a.coasting_ && previous == a.destination_) return true;
    if (a.coasting_ || glm::distance(previous, a.destination_) > kReplanDistance) return false;
    dtCrowdAgent& ag = *crowd_->getEditableAgent(a.crowd_index_);
    // A request still waiting for the path queue reads its end only when it is planned, and
    // a path being planned to the same polygon ends at the point: asking again would send it
    // to the back of the queue, where a big herd keeps it waiting and asking every step.
    const bool queued =
        ag.targetState == DT_CROWDAGENT_TARGET_REQUESTING || ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE;
    if (queued || (ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH && ag.targetRef == a.destination_ref_)) {
        dtVcopy(ag.targetPos, &a.destination_.x);
        ag.targetRef = a.destination_ref_;
        ++paths_adjusted_;
        return true;
    }
    if (ag.targetState != DT_CROWDAGENT_TARGET_VALID || ag.partial || ag.corridor.getPathCount() == 0) return false;
    // The path's end walks over the mesh to the new point; a wall on the way means a new path.
    dtPathCorridor& c = ag.corridor;
    if (!c.moveTargetPosition(&a.destination_.x, query_, filter_)) return false;
    const float* end = c.getTarget();
    if (c.getLastPoly() != a.destination_ref_ || distance_2d(vec(end), a.destination_) > 0.01f) return false;
    dtVcopy(ag.targetPos, end);
    ag.targetRef = c.getLastPoly();
    ++paths_adjusted_;
    return true;
}

void Navigation::navigation_step(Scene&, float dt) {
    if (!crowd_) return;
    // A stray carried by a script onto the mesh stands there.
    for (std::size_t i = 0; i < strays_.size(); ++i) {
        NavAgent* a = strays_[i];
        if (a->transform().version() == a->written_version_) continue;
        if (place(*a, a->transform().position())) --i;  // it left the list at this place
    }
    settle_queue();
    // Where the player hears from: far from it, agents move at half the rate.
    const AudioListener* listener = AudioListener::active();
    const glm::vec3 viewer = listener ? listener->transform().position() : glm::vec3(0);
    skipped_.clear();
    doubled_.clear();
    for (std::size_t i = 0; i < movers_.size(); ++i) {
        NavAgent* a = movers_[i];
        Transform& t = a->transform();
        if (t.version() != a->written_version_) {
            a->written_version_ = t.version();
            const glm::vec3 p = t.position();
            // A script moved the object: the agent follows to that place, destination kept.
            if (glm::any(glm::notEqual(p, a->written_position_))) {
                a->written_position_ = p;
                leave(*a);
                if (!join(*a, p)) a->has_destination_ = false;
                --i;  // the list changed at this place
                continue;
            }
        }
        apply_params(*a);
        dtCrowdAgent& ag = *crowd_->getEditableAgent(a->crowd_index_);
        // Sampling velocities costs as much in open country as in a press: an agent with no
        // neighbour and no wall in range (as the crowd found them last step) keeps its
        // desired velocity instead.
        if (ag.nneis > 0 || ag.boundary.getSegmentCount() > 0) ag.params.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
        else ag.params.updateFlags &= static_cast<unsigned char>(~DT_CROWD_OBSTACLE_AVOIDANCE);
        const glm::vec3 at = vec(ag.npos);
        const bool detail = !listener || a->coasting_ || distance_2d(at, a->destination_) <= kDetailArrival;
        set_lane(*a, ag, detail ? 1 : lane_at(distance_2d(at, viewer), a->lane_));
        if (a->lane_ > 1 && dt > 0) {
            // An agent in a slow lane sits out all but one of its lane's steps and then goes
            // that many times as fast; the crowd keeps its velocities scaled by the lane.
            if (++a->lane_phase_ >= a->lane_) a->lane_phase_ = 0;
            if (a->lane_phase_ != 0) {
                ag.active = false;
                skipped_.push_back(a);
            } else {
                // Scaled velocities changing over the lane's time: the acceleration by its square.
                const float k = static_cast<float>(a->lane_);
                ag.params.maxSpeed *= k;
                ag.params.maxAcceleration *= k * k;
                doubled_.push_back(a);
            }
        }
    }
    // Agents standing still are out of the crowd: with nobody under way it does no work at all.
    if (movers_.empty()) return;
    if (dt > 0) {
        optimize_paths();
        crowd_->update(dt, nullptr);
        ++crowd_updates_;
        for (NavAgent* a : skipped_) crowd_->getEditableAgent(a->crowd_index_)->active = true;
        for (NavAgent* a : doubled_) {
            dtCrowdAgent& ag = *crowd_->getEditableAgent(a->crowd_index_);
            ag.params.maxSpeed = std::max(0.0f, a->speed);
            ag.params.maxAcceleration = std::max(0.0f, a->acceleration);
        }
    }
    for (NavAgent* a : movers_) {
        // An agent that sat the step out stands and faces as it did; one that made up for
        // its lane's steps turns for all of them.
        if (dt > 0 && a->lane_ > 1 && a->lane_phase_ != 0) continue;
        place_object(*a, dt * static_cast<float>(a->lane_));
    }
    // Those that arrived or whose path failed stand still from now on, out of the crowd.
    settle_queue();
}

void Navigation::set_lane(NavAgent& a, dtCrowdAgent& ag, int lane) {
    if (a.lane_ == lane) return;
    // Velocities change scale with the lane, so the agent keeps its pace across the change;
    // it moves at once.
    const float k = static_cast<float>(lane) / static_cast<float>(a.lane_);
    a.lane_ = lane;
    a.lane_phase_ = lane - 1;
    dtVscale(ag.vel, ag.vel, k);
    dtVscale(ag.nvel, ag.nvel, k);
    dtVscale(ag.dvel, ag.dvel, k);
    ag.desiredSpeed *= k;
}

void Navigation::optimize_paths() {
    // A shortcut past the next corner is rare and a step late costs nothing, so each step
    // only a slice of the agents looks for one, as the crowd would for all of them.
    const std::size_t slice = std::min(movers_.size(), movers_.size() / kVisibilityPeriod + 1);
    for (std::size_t k = 0; k < slice; ++k) {
        if (visibility_cursor_ >= movers_.size()) visibility_cursor_ = 0;
        dtCrowdAgent& ag = *crowd_->getEditableAgent(movers_[visibility_cursor_++]->crowd_index_);
        if (ag.state != DT_CROWDAGENT_STATE_WALKING || ag.targetState != DT_CROWDAGENT_TARGET_VALID || ag.ncorners == 0)
            continue;
        const float* next = &ag.cornerVerts[std::min(1, ag.ncorners - 1) * 3];
        ag.corridor.optimizePathVisibility(next, ag.params.pathOptimizationRange, query_, filter_);
    }
}

bool Navigation::nearest_destination(glm::vec3 target, unsigned int& ref, glm::vec3& out) {
    // A herd chasing the player asks for the same point many times a step.
    if (!target_cache_.valid || target_cache_.asked != target) {
        target_cache_.asked = target;
        target_cache_.valid = true;
        target_cache_.found = nearest(target, kPlaceExtents, target_cache_.ref, target_cache_.point);
    }
    ref = target_cache_.ref;
    out = target_cache_.point;
    return target_cache_.found;
}

void Navigation::place_object(NavAgent& a, float dt) {
    dtCrowdAgent& ag = *crowd_->getEditableAgent(a.crowd_index_);
    const glm::vec3 pos = vec(ag.npos);

    if (a.has_destination_ && !a.stopped_) {
        const float arrive = std::max(a.stopping_distance, kArriveDistance);
        if (a.coasting_) {
            // The last straight stretch at full speed, without the crowd's braking.
            const glm::vec3 to = a.destination_ - pos;
            const float d = distance_2d(pos, a.destination_);
            if (d <= std::max(arrive, a.speed * dt)) {
                a.has_destination_ = false;
                a.coasting_ = false;
                crowd_->resetMoveTarget(a.crowd_index_);
                halt(ag);
                queue(a);
            } else {
                const glm::vec3 v = glm::vec3(to.x, 0, to.z) * (std::max(0.0f, a.speed) / d);
                crowd_->requestMoveVelocity(a.crowd_index_, &v.x);
            }
        } else if (ag.targetState == DT_CROWDAGENT_TARGET_VALID && !ag.partial) {
            // Only once the end of the path is the next corner (or reached) is the distance straight.
            const bool end_in_sight = ag.ncorners == 0 || (ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END) != 0;
            if (end_in_sight) {
                const float d = ag.ncorners ? distance_2d(pos, vec(&ag.cornerVerts[(ag.ncorners - 1) * 3])) : 0.0f;
                if (d <= arrive) {
                    a.has_destination_ = false;
                    crowd_->resetMoveTarget(a.crowd_index_);
                    halt(ag);
                    queue(a);
                } else if (!a.auto_braking && ag.ncorners == 1 && d < 2 * std::max(0.05f, a.radius) + a.speed * dt) {
                    // The crowd brakes over two radii before the end; go straight at speed instead.
                    a.coasting_ = true;
                    const glm::vec3 to = a.destination_ - pos;
                    const glm::vec3 v = glm::vec3(to.x, 0, to.z) * (std::max(0.0f, a.speed) / std::max(1e-4f, d));
                    crowd_->requestMoveVelocity(a.crowd_index_, &v.x);
                }
            }
        } else if (ag.targetState == DT_CROWDAGENT_TARGET_FAILED) {
            a.has_destination_ = false;
            queue(a);
        }
    }

    Transform& t = a.transform();
    if (glm::any(glm::notEqual(pos, a.written_position_))) t.set_position(pos);
    if (a.update_rotation && dt > 0) {
        const float vx = ag.vel[0], vz = ag.vel[2];
        const glm::vec3 f = t.forward();
        if (vx * vx + vz * vz > 0.01f && f.x * f.x + f.z * f.z > 1e-6f) {
            const float target = glm::degrees(std::atan2(vx, vz));
            const float current = glm::degrees(std::atan2(f.x, f.z));
            const float turn =
                math::delta_angle(current, math::move_towards_angle(current, target, a.angular_speed * dt));
            if (turn != 0) t.set_rotation(math::angle_axis(turn, math::kUp) * t.rotation());
        }
    }
    a.written_position_ = t.position();
    a.written_version_ = t.version();
}

bool Navigation::sample_position(glm::vec3 pos, float max_distance, glm::vec3& out) {
    if (!ensure_mesh() || !(max_distance >= 0)) return false;
    const float e[3] = {max_distance, max_distance, max_distance};
    unsigned int ref;
    glm::vec3 p;
    if (!nearest(pos, e, ref, p) || glm::distance(p, pos) > max_distance) return false;
    out = p;
    return true;
}

bool Navigation::find_path(glm::vec3 from, glm::vec3 to, std::vector<glm::vec3>& corners) {
    corners.clear();
    if (!ensure_mesh()) return false;
    unsigned int start_ref, end_ref;
    glm::vec3 start, end;
    if (!nearest(from, kPlaceExtents, start_ref, start) || !nearest(to, kPlaceExtents, end_ref, end)) return false;
    int count = 0;
    const dtStatus status =
        query_->findPath(start_ref, end_ref, &start.x, &end.x, filter_, path_.data(), &count, kMaxPathPolys);
    if (dtStatusFailed(status) || count == 0) return false;
    const bool complete = path_[static_cast<std::size_t>(count - 1)] == end_ref;
    if (!complete) {
        float closest[3];
        query_->closestPointOnPoly(path_[static_cast<std::size_t>(count - 1)], &end.x, closest, nullptr);
        end = vec(closest);
    }
    int n = 0;
    query_->findStraightPath(&start.x, &end.x, path_.data(), count, straight_.data(), nullptr, nullptr, &n,
                             kMaxCorners);
    for (int i = 0; i < n; ++i) corners.push_back(vec(&straight_[static_cast<std::size_t>(i) * 3]));
    return complete && n > 0;
}

bool Navigation::raycast(glm::vec3 from, glm::vec3 to, glm::vec3& hit) {
    hit = from;
    if (!ensure_mesh()) return false;
    unsigned int ref;
    glm::vec3 start;
    if (!nearest(from, kPlaceExtents, ref, start)) return false;
    float t = 0, normal[3];
    int count = 0;
    if (dtStatusFailed(query_->raycast(ref, &start.x, &to.x, filter_, &t, normal, path_.data(), &count, kMaxPathPolys)))
        return false;
    const bool blocked = t <= 1.0f;
    hit = blocked ? start + (to - start) * t : to;
    float h = hit.y;
    if (count > 0 && dtStatusSucceed(query_->getPolyHeight(path_[static_cast<std::size_t>(count - 1)], &hit.x, &h)))
        hit.y = h;
    return blocked;
}

const float* Navigation::place_extents() { return kPlaceExtents; }

float Navigation::path_distance(glm::vec3 from, glm::vec3 to) {
    std::vector<glm::vec3>& corners = corners_;
    if (!find_path(from, to, corners)) return math::kInfinity;
    float length = 0;
    for (std::size_t i = 1; i < corners.size(); ++i) length += glm::distance(corners[i - 1], corners[i]);
    return length;
}

float Navigation::path_length(glm::vec3 from, glm::vec3 to, const unsigned int* path, int count) {
    if (!query_ || count <= 0) return math::kInfinity;
    int n = 0;
    if (dtStatusFailed(query_->findStraightPath(&from.x, &to.x, path, count, straight_.data(), nullptr, nullptr, &n,
                                                kMaxCorners)) ||
        n == 0)
        return math::kInfinity;
    float length = 0;
    glm::vec3 last = from;
    for (int i = 0; i < n; ++i) {
        const glm::vec3 c = vec(&straight_[static_cast<std::size_t>(i) * 3]);
        length += glm::distance(last, c);
        last = c;
    }
    return length;
}

void Navigation::debug_triangles(std::vector<glm::vec3>& out) const {
    out.clear();
    if (!mesh_) return;
    const dtNavMesh& mesh = *mesh_;
    for (int i = 0; i < mesh.getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh.getTile(i);
        if (!tile->header) continue;
        for (int p = 0; p < tile->header->polyCount; ++p) {
            const dtPoly& poly = tile->polys[p];
            if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
            const dtPolyDetail& detail = tile->detailMeshes[p];
            for (int j = 0; j < detail.triCount; ++j) {
                const unsigned char* tri = &tile->detailTris[(detail.triBase + static_cast<unsigned int>(j)) * 4];
                for (int k = 0; k < 3; ++k) {
                    const float* v = tri[k] < poly.vertCount
                                         ? &tile->verts[poly.verts[tri[k]] * 3]
                                         : &tile->detailVerts[(detail.vertBase + tri[k] - poly.vertCount) * 3];
                    out.push_back(vec(v));
                }
            }
        }
    }
}

}  // namespace engine
