#include "kit/player/walker.h"

#include "engine/math/math.h"
#include "engine/physics/character_body.h"
#include "engine/scene/engine.h"
#include "kit/player/player_body.h"
#include "kit/player/player_input.h"

#include <algorithm>
#include <cmath>

namespace kit {
namespace {

constexpr float kDefaultRadius = 0.3f;  // m, a body the walker adds itself: prone fits in 2 radii

// True for the walker's own objects (its body, its lean object), which never count as a roof.
bool part_of(const engine::SceneObject* o, const engine::SceneObject& a, const engine::SceneObject& b) {
    for (; o; o = o->parent())
        if (o == &a || o == &b) return true;
    return false;
}

}  // namespace

void Walker::on_create() {
    if (!main_object) main_object = &object();
    input_ = get_component<PlayerInput>();
    if (!input_) input_ = main_object->get_component<PlayerInput>();
    player_body_ = get_component<PlayerBody>();
    if (!player_body_) player_body_ = main_object->get_component<PlayerBody>();
    body_ = main_object->get_component<engine::CharacterBody>();
    if (!body_) {
        body_ = &main_object->add_component<engine::CharacterBody>();
        body_->radius = kDefaultRadius;
    }
    // The walker owns the capsule's shape: upright, feet at the object's origin.
    body_->height = height_of(Stance::Standing);
    body_->center = glm::vec3(0, 0.5f * body_->height, 0);
    stance_ = Stance::Standing;

    if (lean_object && !lean_collider) lean_collider = lean_object->get_component<engine::SphereCollider>();
    // The lean sphere sits inside the capsule when upright; as a solid collider the body
    // would push itself out of it every move. As a trigger it blocks nothing, and rays that
    // ask for triggers still see it.
    if (lean_collider) lean_collider->is_trigger = true;
    hits_.reserve(16);
}

void Walker::on_start() {
    if (lean_object) lean_base_ = lean_object->transform().local_position();
}

bool Walker::grounded() const { return body_ && body_->grounded(); }

engine::CapsuleCollider* Walker::capsule() const { return body_; }

bool Walker::dead() const { return player_body_ && player_body_->dead(); }

float Walker::height_of(Stance s) const {
    float h = standing_height;
    if (s == Stance::Crouching) h = crouching_height;
    else if (s == Stance::Prone) h = prone_height;
    const float least = body_ ? 2 * body_->radius : 0;
    return std::max(h, least);
}

bool Walker::set_stance(Stance s) {
    if (!body_) return false;
    if (s == stance_) return true;
    const float h = height_of(s);
    if (h > body_->height + 1e-4f && !room_to_rise(h)) return false;
    body_->height = h;
    body_->center.y = 0.5f * h;
    stance_ = s;
    if (s != Stance::Standing) sprint_active_ = false;
    return true;
}

bool Walker::room_to_rise(float to_height) {
    engine::PhysicsWorld* world = engine::Engine::current().service<engine::PhysicsWorld>();
    if (!world || !body_->is_enabled()) return true;
    const engine::Transform& t = main_object->transform();
    const glm::vec3 feet = t.position() + body_->center - glm::vec3(0, 0.5f * body_->height, 0);
    // Sweep the top of the capsule up to where the new top would be; a slightly thinner
    // sphere, so that walls the capsule rests against do not count.
    const float r = body_->radius * 0.95f;
    const glm::vec3 from = feet + glm::vec3(0, body_->height - body_->radius, 0);
    const float rise = to_height - body_->height + (body_->radius - r) + body_->skin;
    world->sphere_cast_all(from, r, engine::math::kUp, rise, world->collision_mask(main_object->layer()), hits_);
    for (const engine::RaycastHit& h : hits_)
        if (!part_of(h.object, *main_object, object())) return false;
    return true;
}

void Walker::on_physics_step() {
    if (!body_ || !body_->is_enabled()) return;
    if (!frozen_ && dead()) freeze();
    if (frozen_) {
        velocity_ = glm::vec3(0);
        sprint_active_ = false;
        return;
    }
    const float dt = engine::time().frame_time;  // the fixed step inside a physics step
    glm::vec2 move = input_ ? input_->move : glm::vec2(0);
    if (!std::isfinite(move.x) || !std::isfinite(move.y)) move = glm::vec2(0);
    if (glm::dot(move, move) > 1) move = glm::normalize(move);

    engine::Transform& t = main_object->transform();
    sprint_active_ =
        stance_ == Stance::Standing && input_ && input_->sprint_held && move.y > 0 && move.y >= std::abs(move.x);
    float speed = walk_speed;
    if (stance_ == Stance::Crouching) speed = crouch_speed;
    else if (stance_ == Stance::Prone) speed = prone_speed;
    else if (sprint_active_) speed = sprint_speed;

    // On the ground the input sets the pace; in the air the body keeps what it had.
    if (body_->grounded()) {
        glm::vec3 h(0);
        if (move != glm::vec2(0)) {  // standing still needs no heading
            glm::vec3 forward = t.forward();
            forward.y = 0;
            const float fl = glm::length(forward);
            forward = fl > 1e-4f ? forward / fl : engine::math::kForward;
            const glm::vec3 right(forward.z, 0, -forward.x);
            h = (right * move.x + forward * move.y) * speed;
        }
        velocity_.x = h.x;
        velocity_.z = h.z;
        velocity_.y = 0;
        if (input_ && input_->jump_pressed && stance_ == Stance::Standing) {
            velocity_.y = jump_speed;
            jumping_ = true;
        }
    }
    velocity_.y -= gravity * dt;

    const float y0 = t.position().y;
    const uint8_t flags = body_->move(velocity_ * dt);
    if (body_->resting()) return;  // left standing as it was: nothing to follow up
    if ((flags & engine::CharacterBody::kAbove) && velocity_.y > 0) velocity_.y = 0;  // head against a roof
    const bool now = body_->grounded();
    const float y = t.position().y;
    if (!now) {
        if (was_grounded_) fall_start_y_ = y0;  // left the ground: the fall counts from here
        fall_start_y_ = std::max(fall_start_y_, y);
        falling_distance_ = 0;
    } else {
        if (!was_grounded_) falling_distance_ = std::max(0.0f, fall_start_y_ - y);
        if (velocity_.y <= 0) jumping_ = false;
    }
    was_grounded_ = now;
}

void Walker::on_frame() {
    if (!frozen_ && dead()) freeze();
    const bool live = input_ && !frozen_;
    sideways_input_ = live ? input_->move.x : 0;
    if (live) {
        if (input_->crouch_pressed && !crouch_was_)
            set_stance(stance_ == Stance::Crouching ? Stance::Standing : Stance::Crouching);
        if (input_->prone_pressed && !prone_was_) {
            // Getting up from prone under a low roof still makes it to a crouch if there is room.
            if (stance_ != Stance::Prone) set_stance(Stance::Prone);
            else if (!set_stance(Stance::Standing)) set_stance(Stance::Crouching);
        }
    }
    crouch_was_ = input_ && input_->crouch_pressed;
    prone_was_ = input_ && input_->prone_pressed;
    update_lean(engine::time().frame_time);
}

void Walker::update_lean(float dt) {
    float target = input_ && !frozen_ ? std::clamp(input_->lean, -1.0f, 1.0f) : 0.0f;
    if (!std::isfinite(target) || sprint_active_ || stance_ == Stance::Prone) target = 0;
    lean_amount_ = engine::math::move_towards(lean_amount_, target, std::max(0.0f, lean_speed) * dt);
    lean_position_ = lean_amount_ * lean_distance;
    if (!lean_object) return;
    glm::vec3 p = lean_base_;
    p.x += lean_position_;
    // The lean collider stays at head height as the stance lowers the head.
    if (body_ && standing_height > 0) p.y *= body_->height / height_of(Stance::Standing);
    engine::Transform& lt = lean_object->transform();
    if (lt.local_position() != p) lt.set_local_position(p);  // unchanged: the physics need not resync it
}

}  // namespace kit
