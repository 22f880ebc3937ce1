#include "display/model_files.h"

#include "display/gltf_file.h"
#include "engine/log/log.h"

#include <tiny_gltf.h>  // the implementation is in Debian's libtinygltf, or tinygltf_impl.cpp in the browser

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <unordered_map>

namespace display {
namespace {

constexpr std::size_t kMaxTriangles = 200000;  // far beyond a phone's budget for one model
constexpr std::size_t kMaxKeys = 100000;       // keys of all clips together; an animal has under 500
// m from the model's origin: past it the unit-box fit and the coarse copies' grids overflow.
constexpr float kMaxReach = 1e5f;

constexpr std::array<std::pair<std::string_view, int>, 12> kPartNames{{
    {"body", PartBody},
    {"head", PartHead},
    {"leg_front_left", PartLegFrontLeft},
    {"leg_front_right", PartLegFrontRight},
    {"leg_back_left", PartLegBackLeft},
    {"leg_back_right", PartLegBackRight},
    {"tail", PartTail},
    {"gun", PartGun},
    {"arm_left", PartArmLeft},
    {"arm_right", PartArmRight},
    {"leg_left", PartLegLeft},
    {"leg_right", PartLegRight},
}};

int part_of(const std::string& name) {
    for (const auto& [n, part] : kPartNames)
        if (name == n) return part;
    return -1;
}

// What a part's node is called in a mesh of `kind`.
std::string_view part_name(int part, Rig kind) {
    if (kind == Rig::Biped) {
        if (part == PartArmLeft) return "arm_left";
        if (part == PartArmRight) return "arm_right";
        if (part == PartLegLeft) return "leg_left";
        if (part == PartLegRight) return "leg_right";
    }
    for (const auto& [name, p] : kPartNames)
        if (p == part) return name;
    return "?";
}

// The parts a kind of mesh must have for its poses to move it.
std::vector<int> required_parts(Rig kind) {
    if (kind == Rig::Quadruped)
        return {PartBody, PartHead, PartLegFrontLeft, PartLegFrontRight, PartLegBackLeft, PartLegBackRight};
    if (kind == Rig::Biped) return {PartBody, PartHead, PartArmLeft, PartArmRight, PartLegLeft, PartLegRight};
    return {};
}

// A number of the file as a float; one beyond a float's range, which would be undefined to
// convert, is an infinity (and the vertices it places are refused).
float to_float(double d) {
    constexpr double kLargest = std::numeric_limits<float>::max();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    if (d > kLargest || d < -kLargest) return d > 0 ? kInfinity : -kInfinity;
    return static_cast<float>(d);
}

bool all_finite(const float* f, int n) {
    return std::all_of(f, f + n, [](float x) { return std::isfinite(x); });
}

glm::vec3 vec3_of(const std::vector<double>& v) { return glm::vec3(to_float(v[0]), to_float(v[1]), to_float(v[2])); }

// glTF keeps a rotation as x, y, z, w.
glm::quat quat_of(const std::vector<double>& v) {
    return glm::quat(to_float(v[3]), to_float(v[0]), to_float(v[1]), to_float(v[2]));
}

glm::mat4 local_matrix(const tinygltf::Node& n) {
    if (n.matrix.size() == 16) {
        glm::mat4 m;
        for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = to_float(n.matrix[static_cast<std::size_t>(i)]);
        return m;
    }
    glm::mat4 m(1);
    if (n.translation.size() == 3) m = glm::translate(m, vec3_of(n.translation));
    if (n.rotation.size() == 4) m *= glm::mat4_cast(quat_of(n.rotation));
    if (n.scale.size() == 3) m = glm::scale(m, vec3_of(n.scale));
    return m;
}

// Reads accessor elements as floats, whatever their stored type, checking every byte lies
// inside its buffer. The offsets, lengths and counts are the file's own, any up to 2^64:
// they are compared by subtraction and division, which cannot wrap.
class AccessorReader {
public:
    AccessorReader(const tinygltf::Model& model, int index, std::string& error) {
        if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size()) {
            error = "an accessor index is out of range";
            return;
        }
        const tinygltf::Accessor& a = model.accessors[static_cast<std::size_t>(index)];
        if (a.sparse.isSparse) {
            error = "sparse accessors are not read";
            return;
        }
        if (a.bufferView < 0 || static_cast<std::size_t>(a.bufferView) >= model.bufferViews.size()) {
            error = "an accessor has no buffer view";
            return;
        }
        const tinygltf::BufferView& v = model.bufferViews[static_cast<std::size_t>(a.bufferView)];
        if (v.buffer < 0 || static_cast<std::size_t>(v.buffer) >= model.buffers.size()) {
            error = "a buffer view's buffer is out of range";
            return;
        }
        const std::vector<unsigned char>& data = model.buffers[static_cast<std::size_t>(v.buffer)].data;
        components_ = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type));
        const int size = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
        if (components_ <= 0 || size <= 0) {
            error = "an accessor's type is unknown";
            return;
        }
        type_ = a.componentType;
        normalized_ = a.normalized;
        count_ = a.count;
        element_ = static_cast<std::size_t>(components_ * size);
        stride_ = v.byteStride ? v.byteStride : element_;
        if (v.byteOffset > data.size() || v.byteLength > data.size() - v.byteOffset) {
            error = "a buffer view reaches past the end of its buffer";
            return;
        }
        if (stride_ < element_) {
            error = "a buffer view's stride is shorter than its elements";
            return;
        }
        // The bytes of the view from the accessor's first element on must hold the last
        // element, and `count_ - 1` strides before it.
        const std::size_t room = a.byteOffset <= v.byteLength ? v.byteLength - a.byteOffset : 0;
        if (a.byteOffset > v.byteLength ||
            (count_ > 0 && (room < element_ || count_ - 1 > (room - element_) / stride_))) {
            error = "an accessor reaches past the end of its buffer";
            return;
        }
        base_ = data.data() + v.byteOffset + a.byteOffset;
        ok_ = true;
    }

    bool ok() const { return ok_; }
    std::size_t count() const { return count_; }
    int components() const { return components_; }
    bool is_float() const { return type_ == TINYGLTF_COMPONENT_TYPE_FLOAT; }

    float get(std::size_t i, int c) const {
        const unsigned char* p =
            base_ + i * stride_ + static_cast<std::size_t>(c) * (element_ / static_cast<std::size_t>(components_));
        switch (type_) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT: {
                float f;
                std::memcpy(&f, p, 4);
                return std::isfinite(f) ? f : 0.0f;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return normalized_ ? p[0] / 255.0f : p[0];
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                uint16_t u;
                std::memcpy(&u, p, 2);
                return normalized_ ? u / 65535.0f : u;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                uint32_t u;
                std::memcpy(&u, p, 4);
                return static_cast<float>(u);
            }
            default: return 0;
        }
    }
    // An index, exact for every stored integer type.
    uint32_t index(std::size_t i) const {
        const unsigned char* p = base_ + i * stride_;
        if (type_ == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) return p[0];
        if (type_ == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
            uint16_t u;
            std::memcpy(&u, p, 2);
            return u;
        }
        uint32_t u;
        std::memcpy(&u, p, 4);
        return u;
    }

private:
    const unsigned char* base_ = nullptr;
    std::size_t count_ = 0, element_ = 0, stride_ = 0;
    int components_ = 0, type_ = 0;
    bool normalized_ = false, ok_ = false;
};

// Where each part of a model turns, for the parts it has.
using Pivots = std::array<std::optional<glm::vec3>, PartCount>;

// The joints of a mesh of `kind` from its parts' pivots: a part it lacks turns with the body,
// a person's rifle with the right arm.
RigLayout rig_of(Rig kind, const Pivots& pivots) {
    RigLayout rig;
    rig.rig = kind;
    const glm::vec3 body = pivots[PartBody].value_or(glm::vec3(0));
    for (int p = 0; p < PartCount; ++p) rig.pivot[p] = pivots[static_cast<std::size_t>(p)].value_or(body);
    if (!pivots[PartGun] && kind == Rig::Biped) rig.pivot[PartGun] = rig.pivot[PartArmRight];
    rig.leg_length = kind == Rig::None ? 0.0f : rig.pivot[PartLegBackLeft].y;
    return rig;
}

struct Reader {
    const tinygltf::Model& model;
    MeshData& mesh;
    Pivots pivots{};
    std::string& error;
    // For a skinned mesh: the part each joint moves with, which a vertex's strongest joint gives it.
    const std::vector<int>* joint_parts = nullptr;
    // The nodes met so far: a node reached twice hangs from two parents, or from itself,
    // and a file of nodes each listing the next many times over would take for ever.
    std::vector<bool> seen = {};
    // Triangles listed so far, drawn or not: the budget counts the ones of no area too, or
    // many primitives of them would take for ever.
    std::size_t triangles = 0;

    bool primitive(const tinygltf::Primitive& p, const glm::mat4& to_model, int part) {
        if (p.mode != -1 && p.mode != TINYGLTF_MODE_TRIANGLES) return true;  // lines and points are not drawn
        auto pos_it = p.attributes.find("POSITION");
        if (pos_it == p.attributes.end()) return fail("a primitive has no POSITION");
        AccessorReader pos(model, pos_it->second, error);
        if (!pos.ok()) return false;
        if (pos.components() != 3 || !pos.is_float()) return fail("POSITION is not a float VEC3");
        std::optional<AccessorReader> col;
        if (auto c = p.attributes.find("COLOR_0"); c != p.attributes.end()) {
            col.emplace(model, c->second, error);
            if (!col->ok()) return false;
            if (col->count() != pos.count() || col->components() < 3) return fail("COLOR_0 does not match POSITION");
        }
        std::optional<AccessorReader> joints, weights;
        if (joint_parts) {
            auto j = p.attributes.find("JOINTS_0");
            auto w = p.attributes.find("WEIGHTS_0");
            if (j == p.attributes.end() || w == p.attributes.end())
                return fail("a skinned primitive has no JOINTS_0 or WEIGHTS_0");
            joints.emplace(model, j->second, error);
            if (!joints->ok()) return false;
            weights.emplace(model, w->second, error);
            if (!weights->ok()) return false;
            if (joints->count() != pos.count() || joints->components() != 4 || joints->is_float() ||
                weights->count() != pos.count() || weights->components() != 4)
                return fail("JOINTS_0 or WEIGHTS_0 does not match POSITION");
        }
        glm::vec4 base(1);
        float tint = 0;
        if (p.material >= 0) {
            if (static_cast<std::size_t>(p.material) >= model.materials.size())
                return fail("a material index is out of range");
            const tinygltf::Material& m = model.materials[static_cast<std::size_t>(p.material)];
            const std::vector<double>& f = m.pbrMetallicRoughness.baseColorFactor;
            if (f.size() == 4) base = glm::vec4(to_float(f[0]), to_float(f[1]), to_float(f[2]), to_float(f[3]));
            if (m.extras.Has("tint") && m.extras.Get("tint").IsNumber())
                tint = static_cast<float>(std::clamp(m.extras.Get("tint").GetNumberAsDouble(), 0.0, 1.0));
        }
        // The triangle budget is checked before the corners are listed: a count is bounded
        // only by the bytes of its buffer.
        const auto over_budget = [&](std::size_t corners) {
            if (corners / 3 > kMaxTriangles - triangles) return true;
            triangles += corners / 3;
            return false;
        };
        std::vector<uint32_t> order;
        if (p.indices >= 0) {
            AccessorReader idx(model, p.indices, error);
            if (!idx.ok()) return false;
            if (over_budget(idx.count())) return fail("more than 200,000 triangles");
            order.resize(idx.count());
            for (std::size_t i = 0; i < idx.count(); ++i) {
                order[i] = idx.index(i);
                if (order[i] >= pos.count()) return fail("an index is past the last vertex");
            }
        } else {
            if (over_budget(pos.count())) return fail("more than 200,000 triangles");
            order.resize(pos.count());
            for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
        }
        for (std::size_t t = 0; t + 2 < order.size(); t += 3) {
            glm::vec3 corner[3];
            glm::vec4 colour[3];
            SkinWeights skin[3];
            int skin_part[3] = {part, part, part};
            for (int k = 0; k < 3; ++k) {
                const uint32_t v = order[t + static_cast<std::size_t>(k)];
                if (joint_parts && !skin_weights(*joints, *weights, v, skin[k], skin_part[k])) return false;
                corner[k] = glm::vec3(to_model * glm::vec4(pos.get(v, 0), pos.get(v, 1), pos.get(v, 2), 1));
                // NaN fails the comparison too.
                if (!glm::all(glm::lessThanEqual(glm::abs(corner[k]), glm::vec3(kMaxReach))))
                    return fail("a vertex is placed out of all measure");
                glm::vec3 c(1);
                if (col) c = glm::vec3(col->get(v, 0), col->get(v, 1), col->get(v, 2));
                colour[k] = glm::vec4(c * glm::vec3(base), tint);
            }
            glm::vec3 n = glm::cross(corner[1] - corner[0], corner[2] - corner[0]);
            const float len = glm::length(n);
            if (len < 1e-12f) continue;  // no area, nothing to see
            n /= len;
            for (int k = 0; k < 3; ++k) {
                mesh.vertices.push_back({corner[k], n, colour[k], static_cast<float>(skin_part[k])});
                if (joint_parts) mesh.skin.push_back(skin[k]);
            }
        }
        return true;
    }

    // Vertex `v`'s joints and weights (made to add up to 1), and the part of its strongest joint.
    bool skin_weights(const AccessorReader& joints, const AccessorReader& weights, uint32_t v, SkinWeights& out,
                      int& part) {
        float total = 0;
        for (int c = 0; c < 4; ++c) {
            const float w = weights.get(v, c);
            const float j = joints.get(v, c);
            if (!(w >= 0)) return fail("a vertex weighs less than nothing on a joint");
            if (w > 0 && j >= static_cast<float>(joint_parts->size()))
                return fail("a vertex names a joint the skin lacks");
            out.joints[c] = w > 0 ? static_cast<std::uint8_t>(j) : 0;
            out.weights[c] = w;
            total += w;
        }
        if (total <= 1e-6f) return fail("a skinned vertex weighs nothing on any joint");
        out.weights /= total;
        int strongest = 0;
        for (int c = 1; c < 4; ++c)
            if (out.weights[c] > out.weights[strongest]) strongest = c;
        part = (*joint_parts)[out.joints[strongest]];
        return true;
    }

    bool node(int index, const glm::mat4& parent, int parent_part, int depth) {
        if (index < 0 || static_cast<std::size_t>(index) >= model.nodes.size())
            return fail("a node index is out of range");
        if (depth > 64) return fail("the node hierarchy is deeper than 64");
        if (seen.empty()) seen.assign(model.nodes.size(), false);
        if (seen[static_cast<std::size_t>(index)]) return fail("a node hangs from two parents or from itself");
        seen[static_cast<std::size_t>(index)] = true;
        const tinygltf::Node& n = model.nodes[static_cast<std::size_t>(index)];
        const glm::mat4 to_model = parent * local_matrix(n);
        int part = part_of(n.name);
        if (part >= 0) pivots[static_cast<std::size_t>(part)] = glm::vec3(to_model[3]);
        else part = parent_part;  // an unnamed or other node moves with the part it hangs from
        if (n.mesh >= 0) {
            if (static_cast<std::size_t>(n.mesh) >= model.meshes.size()) return fail("a mesh index is out of range");
            for (const tinygltf::Primitive& p : model.meshes[static_cast<std::size_t>(n.mesh)].primitives)
                if (!primitive(p, to_model, part)) return false;
        }
        for (int child : n.children)
            if (!node(child, to_model, part, depth + 1)) return false;
        return true;
    }

    bool fail(const char* why) {
        error = why;
        return false;
    }
};

// The joints of a skinned animal or person, the part of the generated mesh each moves with
// (far copies are posed by parts), and whether it is where that part turns.
struct JointPart {
    std::string_view name;
    int part;
    bool pivot;
};

constexpr JointPart kQuadrupedJoints[] = {
    {"spine", PartBody, true},
    {"chest", PartBody, false},
    {"neck", PartHead, true},
    {"head", PartHead, false},
    {"jaw", PartHead, false},
    {"tail_1", PartTail, true},
    {"tail_2", PartTail, false},
    {"tail_3", PartTail, false},
    {"leg_front_left_upper", PartLegFrontLeft, true},
    {"leg_front_left_lower", PartLegFrontLeft, false},
    {"leg_front_right_upper", PartLegFrontRight, true},
    {"leg_front_right_lower", PartLegFrontRight, false},
    {"leg_back_left_upper", PartLegBackLeft, true},
    {"leg_back_left_lower", PartLegBackLeft, false},
    {"leg_back_right_upper", PartLegBackRight, true},
    {"leg_back_right_lower", PartLegBackRight, false},
};

constexpr JointPart kBipedJoints[] = {
    {"hips", PartBody, true},
    {"spine", PartBody, false},
    {"head", PartHead, true},
    {"arm_left", PartArmLeft, true},
    {"forearm_left", PartArmLeft, false},
    {"arm_right", PartArmRight, true},
    {"forearm_right", PartArmRight, false},
    {"gun", PartGun, true},
    {"leg_left", PartLegLeft, true},
    {"shin_left", PartLegLeft, false},
    {"leg_right", PartLegRight, true},
    {"shin_right", PartLegRight, false},
};

std::span<const JointPart> joint_table(Rig kind) {
    if (kind == Rig::Quadruped) return kQuadrupedJoints;
    if (kind == Rig::Biped) return kBipedJoints;
    return {};
}

// The clips a kind of skinned mesh must have, with the word its name is known by.
std::vector<std::pair<engine::PoseKind, const char*>> required_clips(Rig kind) {
    using K = engine::PoseKind;
    if (kind == Rig::Quadruped)
        return {{K::Idle, "idle"}, {K::Walk, "walk"}, {K::Run, "run"}, {K::Bite, "attack"}, {K::Death, "death"}};
    if (kind == Rig::Biped)
        return {{K::Idle, "idle"}, {K::Walk, "walk"}, {K::Run, "run"}, {K::Shoot, "shoot"}, {K::Death, "death"}};
    return {};
}

// Records why a file is refused; always false.
bool refuse(std::string& error, std::string why) {
    error = std::move(why);
    return false;
}

// The node that binds a mesh to a skin, with both of them there; null with the reason in
// `error` otherwise.
const tinygltf::Node* skinned_node(const tinygltf::Model& model, std::string& error) {
    const tinygltf::Node* skinned = nullptr;
    for (const tinygltf::Node& n : model.nodes)
        if (n.skin >= 0 && n.mesh >= 0) {
            skinned = &n;
            break;
        }
    if (!skinned) return refuse(error, "a skin that no mesh uses"), nullptr;
    if (static_cast<std::size_t>(skinned->skin) >= model.skins.size())
        return refuse(error, "a skin index is out of range"), nullptr;
    if (static_cast<std::size_t>(skinned->mesh) >= model.meshes.size())
        return refuse(error, "a mesh index is out of range"), nullptr;
    const tinygltf::Skin& skin = model.skins[static_cast<std::size_t>(skinned->skin)];
    if (skin.joints.empty()) return refuse(error, "a skin without joints"), nullptr;
    if (skin.joints.size() > static_cast<std::size_t>(kMaxJoints))
        return refuse(error, "a skin of more than " + std::to_string(kMaxJoints) + " joints"), nullptr;
    return skinned;
}

// Each node's parent, and which joint of the skin a node is (-1: none).
struct NodeTree {
    std::vector<int> parent, joint_of;
};

bool read_node_tree(const tinygltf::Model& model, const tinygltf::Skin& skin, NodeTree& tree, std::string& error) {
    tree.parent.assign(model.nodes.size(), -1);
    tree.joint_of.assign(model.nodes.size(), -1);
    for (std::size_t i = 0; i < model.nodes.size(); ++i)
        for (int c : model.nodes[i].children) {
            if (c < 0 || static_cast<std::size_t>(c) >= model.nodes.size())
                return refuse(error, "a node index is out of range");
            if (tree.parent[static_cast<std::size_t>(c)] >= 0) return refuse(error, "a node with two parents");
            tree.parent[static_cast<std::size_t>(c)] = static_cast<int>(i);
        }
    for (std::size_t j = 0; j < skin.joints.size(); ++j) {
        const int n = skin.joints[j];
        if (n < 0 || static_cast<std::size_t>(n) >= model.nodes.size())
            return refuse(error, "a joint's node is out of range");
        if (tree.joint_of[static_cast<std::size_t>(n)] >= 0) return refuse(error, "a node is a joint twice");
        tree.joint_of[static_cast<std::size_t>(n)] = static_cast<int>(j);
    }
    return true;
}

// The skeleton's joints in the skin's order: each one's rest placement, inverse bind
// matrix and the joint it hangs from.
bool read_joints(const tinygltf::Model& model, const tinygltf::Skin& skin, const NodeTree& tree, Skeleton& sk,
                 std::string& error) {
    std::optional<AccessorReader> ibm;
    if (skin.inverseBindMatrices >= 0) {
        ibm.emplace(model, skin.inverseBindMatrices, error);
        if (!ibm->ok()) return false;
        if (ibm->components() != 16 || !ibm->is_float() || ibm->count() < skin.joints.size())
            return refuse(error, "the inverse bind matrices do not match the joints");
    }
    for (std::size_t j = 0; j < skin.joints.size(); ++j) {
        const tinygltf::Node& n = model.nodes[static_cast<std::size_t>(skin.joints[j])];
        if (n.matrix.size() == 16)
            return refuse(error, "joint \"" + n.name + "\" has a matrix, not a translation and rotation");
        SkinJoint joint;
        joint.name = n.name;
        if (n.translation.size() == 3) joint.translation = vec3_of(n.translation);
        if (n.rotation.size() == 4) joint.rotation = glm::normalize(quat_of(n.rotation));
        if (n.scale.size() == 3) joint.scale = vec3_of(n.scale);
        if (ibm)
            for (int k = 0; k < 16; ++k) glm::value_ptr(joint.inverse_bind)[k] = ibm->get(j, k);
        // The nearest joint above, and the nodes between that are not joints.
        int up = tree.parent[static_cast<std::size_t>(skin.joints[j])];
        glm::mat4 above(1);
        int steps = 0;
        while (up >= 0 && tree.joint_of[static_cast<std::size_t>(up)] < 0) {
            above = local_matrix(model.nodes[static_cast<std::size_t>(up)]) * above;
            up = tree.parent[static_cast<std::size_t>(up)];
            if (++steps > 64) return refuse(error, "the node hierarchy is deeper than 64 (a cycle?)");
        }
        joint.parent = up >= 0 ? tree.joint_of[static_cast<std::size_t>(up)] : -1;
        if (joint.parent >= 0 && steps > 0)
            return refuse(error, "joint \"" + n.name + "\" hangs from its joint through other nodes");
        joint.above = above;
        if (!all_finite(glm::value_ptr(joint.translation), 3) || !all_finite(glm::value_ptr(joint.rotation), 4) ||
            !all_finite(glm::value_ptr(joint.scale), 3) || !all_finite(glm::value_ptr(joint.inverse_bind), 16) ||
            !all_finite(glm::value_ptr(joint.above), 16))
            return refuse(error, "joint \"" + n.name + "\" is placed out of all measure");
        sk.joints.push_back(std::move(joint));
    }
    return true;
}

// The skeleton's parent-first order; false when the joints hang from each other in a ring.
bool order_joints(Skeleton& sk, std::string& error) {
    std::vector<int> depth(sk.joints.size(), 0);
    for (std::size_t j = 0; j < sk.joints.size(); ++j) {
        int up = sk.joints[j].parent;
        while (up >= 0) {
            if (++depth[j] > kMaxJoints) return refuse(error, "the joints hang from each other in a ring");
            up = sk.joints[static_cast<std::size_t>(up)].parent;
        }
    }
    for (int j = 0; j < static_cast<int>(sk.joints.size()); ++j) sk.order.push_back(j);
    std::stable_sort(sk.order.begin(), sk.order.end(), [&](int a, int b) {
        return depth[static_cast<std::size_t>(a)] < depth[static_cast<std::size_t>(b)];
    });
    return true;
}

// The part each joint moves with (its own by name, else the one of the joint it hangs
// from) and where the parts turn in the bind pose; false when a joint the poses of `kind`
// need is missing.
bool read_joint_parts(Rig kind, const Skeleton& sk, std::vector<int>& joint_parts, Pivots& pivots, std::string& error) {
    const std::span<const JointPart> table = joint_table(kind);
    joint_parts.assign(sk.joints.size(), -1);
    for (int j : sk.order) {
        const std::size_t k = static_cast<std::size_t>(j);
        for (const JointPart& t : table)
            if (t.name == sk.joints[k].name) {
                joint_parts[k] = t.part;
                // Where the joint is in the bind pose.
                if (t.pivot)
                    pivots[static_cast<std::size_t>(t.part)] = glm::vec3(glm::inverse(sk.joints[k].inverse_bind)[3]);
            }
        if (joint_parts[k] < 0)
            joint_parts[k] =
                sk.joints[k].parent >= 0 ? joint_parts[static_cast<std::size_t>(sk.joints[k].parent)] : PartBody;
    }
    const std::vector<int> required = required_parts(kind);
    for (const JointPart& t : table)
        if (t.pivot && !pivots[static_cast<std::size_t>(t.part)] &&
            std::find(required.begin(), required.end(), t.part) != required.end())
            return refuse(error, "no joint named \"" + std::string(t.name) + "\"");
    return true;
}

// One channel of an animation as a track of `joint`'s rotation or translation, of at most
// `keys_left` keys (less those it takes). A key count is bounded only by the bytes of its
// buffer, and many channels may share one.
bool read_track(const tinygltf::Model& model, const tinygltf::Animation& a, const tinygltf::AnimationChannel& c,
                int joint, SkinTrack& track, std::size_t& keys_left, std::string& error) {
    const bool rotation = c.target_path == "rotation", translation = c.target_path == "translation";
    if (c.sampler < 0 || static_cast<std::size_t>(c.sampler) >= a.samplers.size())
        return refuse(error, "animation \"" + a.name + "\" has a channel without a sampler");
    const tinygltf::AnimationSampler& smp = a.samplers[static_cast<std::size_t>(c.sampler)];
    if (smp.interpolation == "CUBICSPLINE") return refuse(error, "animation \"" + a.name + "\" is a cubic spline");
    AccessorReader in(model, smp.input, error);
    if (!in.ok()) return false;
    AccessorReader out(model, smp.output, error);
    if (!out.ok()) return false;
    if (in.components() != 1 || !in.is_float() || in.count() == 0 || out.count() != in.count() ||
        out.components() != (rotation ? 4 : 3) || (translation && !out.is_float()))
        return refuse(error, "animation \"" + a.name + "\" has keys that do not match their times");
    if (in.count() > keys_left)
        return refuse(error, "clips of more than " + std::to_string(kMaxKeys) + " keys together");
    keys_left -= in.count();
    track.joint = joint;
    track.translation = translation;
    for (std::size_t i = 0; i < in.count(); ++i) {
        const float t = in.get(i, 0);
        if (t < 0 || (!track.times.empty() && t < track.times.back()))
            return refuse(error, "animation \"" + a.name + "\" has key times that do not rise");
        track.times.push_back(t);
        glm::vec4 v(0);
        for (int k = 0; k < out.components(); ++k) v[k] = out.get(i, k);
        if (rotation && glm::length(v) < 1e-6f)
            return refuse(error, "animation \"" + a.name + "\" has a rotation of nothing");
        track.values.push_back(v);
    }
    return true;
}

// The file's clips, by the kind their names suggest; false when one is broken or a clip
// `kind` plays is missing.
bool read_clips(const tinygltf::Model& model, Rig kind, const NodeTree& tree, Skeleton& sk, std::string& error) {
    std::size_t keys_left = kMaxKeys;
    for (const tinygltf::Animation& a : model.animations) {
        SkinClip clip;
        clip.name = a.name;
        clip.kind = pose_kind_from_name(a.name);
        for (const tinygltf::AnimationChannel& c : a.channels) {
            if (c.target_node < 0 || static_cast<std::size_t>(c.target_node) >= model.nodes.size())
                return refuse(error, "animation \"" + a.name + "\" moves a node that is not there");
            const int joint = tree.joint_of[static_cast<std::size_t>(c.target_node)];
            const bool moves = c.target_path == "rotation" || c.target_path == "translation";
            if (joint < 0 || !moves) continue;  // only joints turn and move a skin
            SkinTrack track;
            if (!read_track(model, a, c, joint, track, keys_left, error)) return false;
            clip.length = std::max(clip.length, track.times.back());
            clip.tracks.push_back(std::move(track));
        }
        if (!(clip.length > 0)) return refuse(error, "animation \"" + a.name + "\" lasts no time");
        sk.clips.push_back(std::move(clip));
    }
    for (const auto& [want, word] : required_clips(kind))
        if (std::none_of(sk.clips.begin(), sk.clips.end(), [want = want](const SkinClip& c) { return c.kind == want; }))
            return refuse(error, std::string("no ") + word + " animation");
    return true;
}

// Reads a file's skin: its skeleton, the mesh bound to it in the bind pose, and its clips.
bool read_skinned(const tinygltf::Model& model, Rig kind, MeshData& mesh, RigLayout& rig, Skeleton& sk,
                  std::string& error) {
    const tinygltf::Node* skinned = skinned_node(model, error);
    if (!skinned) return false;
    const tinygltf::Skin& skin = model.skins[static_cast<std::size_t>(skinned->skin)];
    NodeTree tree;
    if (!read_node_tree(model, skin, tree, error)) return false;
    sk = Skeleton{};
    if (!read_joints(model, skin, tree, sk, error) || !order_joints(sk, error)) return false;
    std::vector<int> joint_parts;
    Pivots pivots{};
    if (!read_joint_parts(kind, sk, joint_parts, pivots, error)) return false;

    // The mesh as bound: a skinned mesh's own node placement does not apply.
    mesh = MeshData{};
    Reader r{model, mesh, {}, error, &joint_parts};
    for (const tinygltf::Primitive& p : model.meshes[static_cast<std::size_t>(skinned->mesh)].primitives)
        if (!r.primitive(p, glm::mat4(1), PartBody)) return false;
    if (mesh.vertices.empty()) return refuse(error, "no triangles");

    if (!read_clips(model, kind, tree, sk, error)) return false;
    rig = rig_of(kind, pivots);
    return true;
}

bool read_file(const std::filesystem::path& file, Rig kind, MeshData& mesh, RigLayout& rig, std::string& error,
               Skeleton* skeleton) {
    tinygltf::Model model;
    error.clear();
    if (!load_gltf(file, model, error)) return false;
    if (skeleton) *skeleton = Skeleton{};
    if (!model.skins.empty()) {
        Skeleton sk;
        if (!read_skinned(model, kind, mesh, rig, sk, error)) return false;
        if (skeleton) *skeleton = std::move(sk);
        return true;
    }
    mesh = MeshData{};
    Reader r{model, mesh, {}, error};
    std::vector<int> roots;
    if (model.defaultScene >= 0 && static_cast<std::size_t>(model.defaultScene) < model.scenes.size())
        roots = model.scenes[static_cast<std::size_t>(model.defaultScene)].nodes;
    else if (!model.scenes.empty()) roots = model.scenes.front().nodes;
    for (int root : roots)
        if (!r.node(root, glm::mat4(1), PartBody, 0)) return false;
    for (int part : required_parts(kind))
        if (!r.pivots[static_cast<std::size_t>(part)]) {
            error = "no node named \"" + std::string(part_name(part, kind)) + "\"";
            return false;
        }
    if (mesh.vertices.empty()) {
        error = "no triangles";
        return false;
    }
    rig = rig_of(kind, r.pivots);
    return true;
}

}  // namespace

bool read_model_file(const std::filesystem::path& file, Rig kind, MeshData& mesh, RigLayout& rig, std::string& error,
                     Skeleton* skeleton) {
    const bool ok = read_file(file, kind, mesh, rig, error, skeleton);
    // A reason may quote a joint's or a clip's name, which can hold anything: it stays one
    // printable line of the log.
    for (char& c : error)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    if (error.size() > 200) error = error.substr(0, 197) + "...";
    return ok;
}

namespace {

// The names drawn from model files, besides each gun's own "gun_NAME": the animals and
// people, the scenery, the first-person hands, and the guns' meshes, which stand for the
// file of the gun they belong to.
constexpr std::array<std::string_view, 20> kModelNames = {
    "deer", "fox",  "wolf",  "cheetah",        "hippo",       "gorilla", "bear",  "poacher", "ranger",  "tree",
    "rock", "bush", "hands", "tree_broadleaf", "tree_acacia", "sniper",  "rifle", "smg",     "shotgun", "pistol"};

struct Entry {
    bool usable = false;
    MeshData mesh;
    RigLayout rig;
    Skeleton skeleton;  // empty for a rigid file
    std::string file;   // the file looked for, and why it cannot be drawn when it is not usable
    std::string reason;
    bool told = false;  // the marker's message was logged
};

std::filesystem::path& folder_path() {
    static std::filesystem::path folder;
    return folder;
}

std::unordered_map<std::string, Entry>& entries() {
    static std::unordered_map<std::string, Entry> cache;
    return cache;
}

// Models drawn at the size they are modelled in metres, not stretched to a Model's size.
bool keeps_own_size(std::string_view name) { return name == "hands"; }

Entry read_entry(std::string_view name) {
    Entry e;
    e.file = std::string(name) + ".gltf";
    if (folder_path().empty()) {
        e.reason = "no model folder";
        return e;
    }
    e.file = (folder_path() / e.file).string();
    e.reason = "no such file";
    std::error_code ec;
    for (const char* ext : {".gltf", ".glb"}) {
        const std::filesystem::path file = folder_path() / (std::string(name) + ext);
        if (!std::filesystem::is_regular_file(file, ec)) continue;
        e.file = file.string();
        if (read_model_file(file, model_kind(name), e.mesh, e.rig, e.reason, &e.skeleton)) {
            e.usable = true;
            if (!keeps_own_size(name)) e.skeleton.set_fit(fit_unit_box(e.mesh, e.rig));
        }
        break;
    }
    return e;
}

Entry& entry(std::string_view name) {
    auto& cache = entries();
    auto it = cache.find(std::string(name));
    if (it == cache.end()) it = cache.emplace(std::string(name), read_entry(name)).first;
    return it->second;
}

}  // namespace

Rig model_kind(std::string_view name) {
    for (std::string_view animal : {"deer", "fox", "wolf", "cheetah", "hippo", "gorilla", "bear"})
        if (name == animal) return Rig::Quadruped;
    return name == "poacher" || name == "ranger" ? Rig::Biped : Rig::None;
}

bool is_model_name(std::string_view name) {
    return name.starts_with("gun_") || std::find(kModelNames.begin(), kModelNames.end(), name) != kModelNames.end();
}

void set_model_folder(const std::filesystem::path& folder) {
    if (folder == folder_path()) return;
    folder_path() = folder;
    entries().clear();
}

const std::filesystem::path& model_folder() { return folder_path(); }

bool has_model_file(std::string_view name) { return entry(name).usable; }

MeshData model_mesh(std::string_view name) {
    Entry& e = entry(name);
    if (e.usable) return e.mesh;
    if (!is_model_name(name)) return generate_mesh(name);
    if (!e.told) {
        e.told = true;
        engine::log::warn("model file {}: {}; a marker is drawn in its place", e.file, e.reason);
    }
    return generate_mesh("marker");
}

RigLayout model_rig(std::string_view name) {
    const Entry& e = entry(name);
    return e.usable ? e.rig : RigLayout{};
}

const Skeleton* model_skeleton(std::string_view name) {
    const Entry& e = entry(name);
    return e.usable && !e.skeleton.empty() ? &e.skeleton : nullptr;
}

}  // namespace display
