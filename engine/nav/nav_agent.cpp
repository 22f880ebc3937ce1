#include "engine/nav/nav_agent.h"

#include "engine/math/math.h"
#include "engine/nav/navigation.h"
#include "engine/scene/scene_object.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>

namespace engine {

void NavAgent::on_enable() {
    if (!Engine::exists()) return;
    if (Navigation* nav = Engine::current().service<Navigation>()) nav->add_agent(*this);
}

void NavAgent::on_disable() {
    if (nav_) nav_->remove_agent(*this);
}

bool NavAgent::set_destination(glm::vec3 target) {
    if (!nav_) return false;
    if (!nav_->crowd_) {
        if (nav_->scene_) return false;  // the scene has no mesh
        // The scene is still starting: the target is placed once the mesh exists.
        destination_ = target;
        has_destination_ = true;
        pending_destination_ = true;
        return true;
    }
    // Asked again for the very point it is under way to: nothing changes.
    if (crowd_index_ >= 0 && has_destination_ && !stopped_ && target == asked_) return true;
    // A standing agent is placed again where its object is now: a script may have moved it.
    if (crowd_index_ < 0 && !nav_->place(*this, transform().position())) return false;
    unsigned int ref;
    glm::vec3 p;
    if (!nav_->nearest_destination(target, ref, p)) return false;
    asked_ = target;
    const glm::vec3 previous = destination_;
    const bool had = has_destination_ && destination_ref_ != 0;
    destination_ = p;
    destination_ref_ = ref;
    has_destination_ = true;
    pending_destination_ = false;
    if (crowd_index_ < 0) {
        nav_->queue(*this);  // joins the crowd at the next step unless stopped by then
    } else if (!stopped_ && !(had && nav_->adjust_target(*this, previous))) {
        nav_->request_target(*this);
    }
    return true;
}

void NavAgent::stop() {
    stopped_ = true;
    coasting_ = false;
    if (!nav_ || crowd_index_ < 0) return;
    nav_->crowd_->resetMoveTarget(crowd_index_);
    dtCrowdAgent& ag = *nav_->crowd_->getEditableAgent(crowd_index_);
    dtVset(ag.vel, 0, 0, 0);
    dtVset(ag.nvel, 0, 0, 0);
    dtVset(ag.dvel, 0, 0, 0);
    ag.desiredSpeed = 0;
    nav_->queue(*this);  // leaves the crowd at the next step unless resumed by then
}

void NavAgent::resume() {
    if (!stopped_) return;
    stopped_ = false;
    if (!nav_ || !has_destination_) return;
    if (crowd_index_ >= 0) nav_->request_target(*this);
    else nav_->queue(*this);
}

bool NavAgent::is_on_nav_mesh() const {
    if (!nav_) return false;
    if (crowd_index_ < 0) return placed_;
    return nav_->crowd_->getAgent(crowd_index_)->state != DT_CROWDAGENT_STATE_INVALID;
}

float NavAgent::remaining_distance() const {
    if (!has_destination_) return 0;
    if (!nav_ || !nav_->crowd_ || !placed_) return math::kInfinity;
    if (crowd_index_ < 0) return nav_->path_distance(transform().position(), destination_);
    const dtCrowdAgent& ag = *nav_->crowd_->getAgent(crowd_index_);
    const glm::vec3 pos(ag.npos[0], ag.npos[1], ag.npos[2]);
    if (!stopped_ && !coasting_ && ag.targetState == DT_CROWDAGENT_TARGET_VALID) {
        const dtPathCorridor& c = ag.corridor;
        const float* target = c.getTarget();
        return nav_->path_length(pos, glm::vec3(target[0], target[1], target[2]), c.getPath(), c.getPathCount());
    }
    // Stopped, coasting or still planning: measure a fresh path.
    return nav_->path_distance(pos, destination_);
}

glm::vec3 NavAgent::velocity() const {
    if (!nav_ || crowd_index_ < 0 || stopped_) return glm::vec3(0);
    const float* v = nav_->crowd_->getAgent(crowd_index_)->vel;
    return glm::vec3(v[0], v[1], v[2]) / static_cast<float>(lane_);
}

bool NavAgent::warp(glm::vec3 pos) {
    if (!nav_ || !nav_->crowd_) return false;
    unsigned int ref;
    glm::vec3 p;
    if (!nav_->nearest(pos, Navigation::place_extents(), ref, p)) return false;
    if (crowd_index_ < 0) return nav_->place(*this, p);
    nav_->leave(*this);
    if (!nav_->join(*this, p)) return false;
    const float* placed = nav_->crowd_->getAgent(crowd_index_)->npos;
    transform().set_position(glm::vec3(placed[0], placed[1], placed[2]));
    written_position_ = transform().position();
    written_version_ = transform().version();
    return true;
}

}  // namespace engine
