#include "display/world_pose.h"

#include "engine/anim/animation.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>

namespace display {
namespace {

constexpr float kTau = 6.28318530718f;

// Joint angles (radians) and body offsets of one pose; poses blend by mixing these.
struct Motion {
    float leg[4] = {0, 0, 0, 0};  // swing about x: + sends the foot back
    float head_pitch = 0;         // + lowers the head
    float head_yaw = 0;
    float tail_yaw = 0, tail_pitch = 0;
    float body_pitch = 0;    // + dips the front
    float body_lift = 0;     // unit-box heights
    float body_forward = 0;  // unit-box lengths
    float fall = 0;          // 0 standing, 1 lying on the side (quadruped) or back (biped)
};

Motion mix(const Motion& a, const Motion& b, float t) {
    Motion m;
    auto l = [t](float x, float y) { return x + (y - x) * t; };
    for (int i = 0; i < 4; ++i) m.leg[i] = l(a.leg[i], b.leg[i]);
    m.head_pitch = l(a.head_pitch, b.head_pitch);
    m.head_yaw = l(a.head_yaw, b.head_yaw);
    m.tail_yaw = l(a.tail_yaw, b.tail_yaw);
    m.tail_pitch = l(a.tail_pitch, b.tail_pitch);
    m.body_pitch = l(a.body_pitch, b.body_pitch);
    m.body_lift = l(a.body_lift, b.body_lift);
    m.body_forward = l(a.body_forward, b.body_forward);
    m.fall = l(a.fall, b.fall);
    return m;
}

float smooth(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * (3 - 2 * x);
}

// Four legs: front left, front right, back left, back right.
Motion quadruped_motion(engine::PoseKind kind, float phase) {
    Motion m;
    const float w = kTau * phase;
    switch (kind) {
        case engine::PoseKind::Walk: {
            float s = 0.38f * std::sin(w);
            m.leg[0] = s, m.leg[3] = s, m.leg[1] = -s, m.leg[2] = -s;
            m.body_lift = 0.012f * std::abs(std::sin(2 * w));
            m.head_pitch = 0.06f * std::sin(2 * w);
            m.tail_yaw = 0.2f * std::sin(w);
            break;
        }
        case engine::PoseKind::Run: {
            // A gallop: the front pair and the back pair reach together, a little apart.
            m.leg[0] = 0.75f * std::sin(w), m.leg[1] = 0.75f * std::sin(w + 0.5f);
            m.leg[2] = 0.75f * std::sin(w + 3.3f), m.leg[3] = 0.75f * std::sin(w + 3.8f);
            m.body_pitch = 0.1f * std::sin(w + 1.6f);
            m.body_lift = 0.035f * (0.5f + 0.5f * std::sin(2 * w));
            m.head_pitch = -0.1f + 0.08f * std::sin(w);
            m.tail_pitch = -0.4f;
            break;
        }
        case engine::PoseKind::Bite:
        case engine::PoseKind::Shoot: {
            float b = std::sin(kTau * 0.5f * phase);  // lunge out and back
            m.head_pitch = 0.45f * b - 0.15f;
            m.body_pitch = 0.12f * b;
            m.body_forward = 0.08f * b;
            m.leg[0] = m.leg[1] = -0.35f * b;
            m.leg[2] = m.leg[3] = 0.2f * b;
            m.tail_pitch = -0.3f * b;
            break;
        }
        case engine::PoseKind::Death: {
            float d = smooth(phase * 1.25f);
            m.fall = d;
            m.head_pitch = 0.5f * d;
            m.leg[0] = m.leg[1] = -0.4f * d;
            m.leg[2] = m.leg[3] = 0.4f * d;
            break;
        }
        default: {
            // Idle: the head goes down to graze and comes up to look round; the tail flicks.
            float g = smooth((std::sin(w - kTau / 4) + 1) * 0.5f);
            m.head_pitch = 0.75f * g;
            m.head_yaw = 0.25f * std::sin(2 * w) * (1 - g);
            m.tail_yaw = 0.3f * std::sin(3 * w);
            m.body_lift = 0.004f * std::sin(2 * w);
            break;
        }
    }
    return m;
}

// Arms in the front slots, legs in the back slots.
Motion biped_motion(engine::PoseKind kind, float phase) {
    Motion m;
    const float w = kTau * phase;
    switch (kind) {
        case engine::PoseKind::Walk:
        case engine::PoseKind::Run: {
            const bool run = kind == engine::PoseKind::Run;
            float legs = (run ? 0.8f : 0.45f) * std::sin(w), arms = (run ? 0.6f : 0.3f) * std::sin(w);
            m.leg[2] = legs, m.leg[3] = -legs;
            m.leg[0] = -arms, m.leg[1] = -0.9f;  // the gun arm stays forward, ready
            m.body_pitch = run ? 0.15f : 0.03f;
            m.body_lift = (run ? 0.02f : 0.008f) * std::abs(std::sin(w));
            break;
        }
        case engine::PoseKind::Shoot:
        case engine::PoseKind::Bite: {
            float kick = 0.12f * std::max(0.0f, std::sin(kTau * phase));
            m.leg[0] = m.leg[1] = -1.45f + kick;  // both arms up along the rifle
            m.head_pitch = 0.08f;
            break;
        }
        case engine::PoseKind::Reload: m.leg[0] = m.leg[1] = -0.8f, m.head_pitch = 0.35f; break;
        case engine::PoseKind::Death: {
            float d = smooth(phase * 1.25f);
            m.fall = d;
            m.leg[0] = m.leg[1] = 0.6f * d;
            break;
        }
        default: {
            m.leg[1] = -0.25f;
            m.head_yaw = 0.3f * std::sin(w);
            m.body_lift = 0.004f * std::sin(2 * w);
            break;
        }
    }
    return m;
}

Motion motion_of(Rig rig, engine::PoseKind kind, float phase) {
    return rig == Rig::Biped ? biped_motion(kind, phase) : quadruped_motion(kind, phase);
}

glm::mat4 about(glm::vec3 pivot, const glm::mat4& r) {
    return glm::translate(glm::mat4(1), pivot) * r * glm::translate(glm::mat4(1), -pivot);
}

}  // namespace

void pose_parts(const RigLayout& rig, glm::vec3 size, const engine::Pose& pose, PartMatrices& out) {
    const glm::mat4 scale = glm::scale(glm::mat4(1), size);
    if (rig.rig == Rig::None) {
        out.fill(scale);
        return;
    }
    Motion m = mix(motion_of(rig.rig, pose.from_kind, pose.from_phase), motion_of(rig.rig, pose.kind, pose.phase),
                   std::clamp(pose.blend, 0.0f, 1.0f));
    const glm::vec3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};
    auto at = [&](int part) { return rig.pivot[part] * size; };

    // The whole body: a fall about the ground line, then the pose's own lean and lift.
    glm::mat4 root(1);
    if (m.fall > 0) {
        if (rig.rig == Rig::Biped) {
            root = about(glm::vec3(0, 0, -0.2f * size.z), glm::rotate(glm::mat4(1), -1.5f * m.fall, X));
        } else {
            // Onto the left side: the body also sinks by the part of its width it no longer stands on.
            float lie = 1.5708f * m.fall;
            root = glm::translate(glm::mat4(1), glm::vec3(0, -0.25f * size.x * m.fall, 0)) *
                   about(glm::vec3(-0.5f * size.x, 0, 0), glm::rotate(glm::mat4(1), lie, Z));
        }
    }
    root = root * glm::translate(glm::mat4(1), glm::vec3(0, m.body_lift * size.y, m.body_forward * size.z)) *
           about(at(PartBody), glm::rotate(glm::mat4(1), m.body_pitch, X));

    out[PartBody] = root * scale;
    out[PartHead] =
        root *
        about(at(PartHead), glm::rotate(glm::mat4(1), m.head_yaw, Y) * glm::rotate(glm::mat4(1), m.head_pitch, X)) *
        scale;
    for (int leg = 0; leg < 4; ++leg) {
        int part = PartLegFrontLeft + leg;
        out[part] = root * about(at(part), glm::rotate(glm::mat4(1), m.leg[leg], X)) * scale;
    }
    out[PartTail] =
        root *
        about(at(PartTail), glm::rotate(glm::mat4(1), m.tail_yaw, Y) * glm::rotate(glm::mat4(1), m.tail_pitch, X)) *
        scale;
    out[PartGun] = rig.rig == Rig::Biped ? out[PartArmRight] : out[PartBody];
}

engine::PoseKind pose_kind_from_name(std::string_view clip_name) {
    std::string n(clip_name);
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto has = [&n](const char* w) { return n.find(w) != std::string::npos; };
    if (has("death") || has("die") || has("dead")) return engine::PoseKind::Death;
    if (has("attack") || has("bite")) return engine::PoseKind::Bite;
    if (has("shoot") || has("fire")) return engine::PoseKind::Shoot;
    if (has("reload")) return engine::PoseKind::Reload;
    if (has("run")) return engine::PoseKind::Run;
    if (has("walk")) return engine::PoseKind::Walk;
    return engine::PoseKind::Idle;
}

engine::Pose character_pose(const engine::Animation& animation) {
    engine::Pose p = animation.pose();
    // Clips from code or data without a kind are read by their names.
    if (p.kind != engine::PoseKind::Other && p.from_kind != engine::PoseKind::Other) return p;
    const engine::AnimationState* top = nullptr;
    const engine::AnimationState* from = nullptr;
    for (const engine::AnimationState& s : animation.states()) {
        if (!s.enabled || s.layer != 0) continue;
        if (!top || s.fade_target > top->fade_target || (s.fade_target == top->fade_target && s.weight > top->weight))
            top = &s;
    }
    for (const engine::AnimationState& s : animation.states())
        if (&s != top && s.enabled && s.layer == 0 && (!from || s.weight > from->weight)) from = &s;
    if (p.kind == engine::PoseKind::Other) p.kind = top ? pose_kind_from_name(top->name()) : engine::PoseKind::Idle;
    if (p.from_kind == engine::PoseKind::Other)
        p.from_kind = from ? pose_kind_from_name(from->name()) : engine::PoseKind::Idle;
    return p;
}

const SkinClip* Skeleton::clip(engine::PoseKind kind) const {
    const SkinClip* idle = nullptr;
    for (const SkinClip& c : clips) {
        if (c.kind == kind) return &c;
        if (c.kind == engine::PoseKind::Idle && !idle) idle = &c;
    }
    return idle;
}

namespace {

// A joint's local transform: translation, rotation, scale.
struct Local {
    glm::vec3 t{0};
    glm::quat r{1, 0, 0, 0};
    glm::vec3 s{1};
};

// A track's value at `time`, between the keys about it (held at the first and last keys).
glm::vec4 sample(const SkinTrack& track, float time, bool rotation) {
    const std::vector<float>& t = track.times;
    if (time <= t.front()) return track.values.front();
    if (time >= t.back()) return track.values.back();
    const std::size_t k = static_cast<std::size_t>(std::upper_bound(t.begin(), t.end(), time) - t.begin());
    const float span = t[k] - t[k - 1];
    const float f = span > 0 ? (time - t[k - 1]) / span : 0;
    const glm::vec4 a = track.values[k - 1], b = track.values[k];
    if (!rotation) return a + (b - a) * f;
    const glm::quat q = glm::slerp(glm::quat(a.w, a.x, a.y, a.z), glm::quat(b.w, b.x, b.y, b.z), f);
    return {q.x, q.y, q.z, q.w};
}

// Every joint's local transform in `clip` at `phase` (0..1) of it; joints it does not key keep their rest.
void sample_clip(const Skeleton& sk, const SkinClip* clip, float phase, std::array<Local, kMaxJoints>& out) {
    for (std::size_t i = 0; i < sk.joints.size(); ++i)
        out[i] = {sk.joints[i].translation, sk.joints[i].rotation, sk.joints[i].scale};
    if (!clip) return;
    const float time = std::clamp(phase, 0.0f, 1.0f) * clip->length;
    for (const SkinTrack& track : clip->tracks) {
        const glm::vec4 v = sample(track, time, !track.translation);
        Local& l = out[static_cast<std::size_t>(track.joint)];
        if (track.translation) l.t = glm::vec3(v);
        else l.r = glm::normalize(glm::quat(v.w, v.x, v.y, v.z));
    }
}

}  // namespace

void pose_skin(const Skeleton& sk, glm::vec3 size, const engine::Pose& pose, JointPalette& out) {
    assert(sk.joints.size() <= static_cast<std::size_t>(kMaxJoints) && "a skeleton has more joints than the palette");
    std::array<Local, kMaxJoints> to{}, from{};
    sample_clip(sk, sk.clip(pose.kind), pose.phase, to);
    const float blend = std::clamp(pose.blend, 0.0f, 1.0f);
    if (blend < 1) {
        sample_clip(sk, sk.clip(pose.from_kind), pose.from_phase, from);
        for (std::size_t i = 0; i < sk.joints.size(); ++i) {
            to[i].t = glm::mix(from[i].t, to[i].t, blend);
            to[i].r = glm::slerp(from[i].r, to[i].r, blend);
            to[i].s = glm::mix(from[i].s, to[i].s, blend);
        }
    }
    // Model space of each joint, parents first; then from the unit box back through the bind
    // pose, the joint's motion and the stretch again, to the object's size.
    std::array<glm::mat4, kMaxJoints> world{};
    for (int i : sk.order) {
        const std::size_t k = static_cast<std::size_t>(i);
        const glm::mat4 local =
            glm::translate(glm::mat4(1), to[k].t) * glm::mat4_cast(to[k].r) * glm::scale(glm::mat4(1), to[k].s);
        const int parent = sk.joints[k].parent;
        world[k] = (parent >= 0 ? world[static_cast<std::size_t>(parent)] : sk.joints[k].above) * local;
    }
    const glm::mat4 into = glm::scale(glm::mat4(1), size) * sk.fit;
    for (std::size_t i = 0; i < sk.joints.size(); ++i) out[i] = into * world[i] * sk.joints[i].inverse_bind * sk.unfit;
    for (std::size_t i = sk.joints.size(); i < out.size(); ++i) out[i] = into * sk.unfit;
}

}  // namespace display
