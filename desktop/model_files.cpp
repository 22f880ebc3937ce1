/*
 * Loads glTF models by name from one folder into flat lists of triangles whose vertices carry a
 * part number, and falls back on the generated mesh when a file is absent or unusable.
 * read_model_file walks the scene's nodes from the roots, multiplying their matrices, and takes
 * the origin of a node with a part's name as that part's pivot. The public lookups go through
 * entry, which caches the outcome, failures included, until set_model_folder names another folder.
 * Folder and cache are shared statics without a lock, so calls must not overlap between threads.
 */
#include "desktop/model_files.h"

#include "engine/log/log.h"

#include <tiny_gltf.h>  // the implementation is in Debian's libtinygltf

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_map>

namespace desktop {
namespace {

// The error text in Reader::primitive spells this number out, so the two must change together.
constexpr std::size_t kMaxTriangles = 200000;  // far beyond a phone's budget for one model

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

// The match is exact, case included. -1 means the name is no part, and the node then moves with
// its parent's part.
int part_of(const std::string& name) {
    for (const auto& [n, part] : kPartNames)
        if (name == n) return part;
    return -1;
}

// What a part's node is called in a mesh of `kind`.
std::string_view part_name(int part, Rig kind) {
    // The biped names come before the table, whose first match would otherwise win if a limb
    // shared its number with a quadruped's leg.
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

glm::mat4 local_matrix(const tinygltf::Node& n) {
    // A stored matrix takes the place of the separate fields. glTF and glm both keep matrices by
    // columns, so the 16 numbers are copied in order.
    if (n.matrix.size() == 16) {
        glm::mat4 m;
        for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = static_cast<float>(n.matrix[static_cast<std::size_t>(i)]);
        return m;
    }
    // Builds translation times rotation times scale, so the scale acts first: with a scale of 2
    // and a shift of 1, x = 3 goes to 7. glTF stores a quaternion as x, y, z, w, while this glm
    // constructor takes w first.
    glm::mat4 m(1);
    if (n.translation.size() == 3)
        m = glm::translate(m, glm::vec3(n.translation[0], n.translation[1], n.translation[2]));
    if (n.rotation.size() == 4)
        m *= glm::mat4_cast(glm::quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                                      static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2])));
    if (n.scale.size() == 3) m = glm::scale(m, glm::vec3(n.scale[0], n.scale[1], n.scale[2]));
    return m;
}

// Reads accessor elements as floats, whatever their stored type, checking every byte lies
// inside its buffer.
class AccessorReader {
public:
    // Leaves ok() false and a reason in error on the first failed check. Each index is tested
    // before it is used to reach the next table, so the order matters. Callers must ask ok()
    // before get or index, as base_ is null until the end.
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
        // A byte stride of 0 means the elements are packed without gaps.
        stride_ = v.byteStride ? v.byteStride : element_;
        const std::size_t start = v.byteOffset + a.byteOffset;
        // The last element needs no padding after it: 3 elements of 12 bytes at a stride of 16
        // span 2 * 16 + 12 = 44 bytes. A count of 0 is handled apart, as count_ - 1 would wrap
        // round.
        const std::size_t span = count_ == 0 ? 0 : (count_ - 1) * stride_ + element_;
        // The offset is compared with the view's length before it is subtracted from it, because
        // an unsigned difference below zero would wrap to a huge length and let the span pass.
        if (stride_ < element_ || v.byteOffset + v.byteLength > data.size() || a.byteOffset > v.byteLength ||
            span > v.byteLength - a.byteOffset) {
            error = "an accessor reaches past the end of its buffer";
            return;
        }
        base_ = data.data() + start;
        ok_ = true;
    }

    bool ok() const { return ok_; }
    std::size_t count() const { return count_; }
    int components() const { return components_; }
    bool is_float() const { return type_ == TINYGLTF_COMPONENT_TYPE_FLOAT; }

    // Element size over component count gives the bytes of one component: for packed float VEC3s,
    // i = 2 and c = 1 read at 2 * 12 + 1 * 4 = 28. Neither argument is checked, so the caller must
    // stay below count() and components().
    float get(std::size_t i, int c) const {
        const unsigned char* p =
            base_ + i * stride_ + static_cast<std::size_t>(c) * (element_ / static_cast<std::size_t>(components_));
        switch (type_) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT: {
                float f;
                // memcpy is used because the bytes need not be aligned for the type.
                std::memcpy(&f, p, 4);
                // NaN and infinity become 0, so they do not spread through the matrices and
                // normals.
                return std::isfinite(f) ? f : 0.0f;
            }
            // A normalized integer maps its full range to 0 to 1, so 255 reads as 1.0; otherwise
            // the plain number is returned.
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
        // Avoids the float of get, which cannot hold all integers above 2^24: 16777217 would come
        // back as 16777216 and pick the wrong vertex.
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
    // Points into the model's own buffer, so a reader must not outlive the model.
    const unsigned char* base_ = nullptr;
    std::size_t count_ = 0, element_ = 0, stride_ = 0;
    int components_ = 0, type_ = 0;
    bool normalized_ = false, ok_ = false;
};

// Carries the state of one walk over the node tree: node finds parts and recurses, primitive
// appends triangles to mesh. The first failure sets error and returns false through all levels. If
// two nodes bear the same part name, the later one's pivot stays.
struct Reader {
    const tinygltf::Model& model;
    MeshData& mesh;
    std::array<std::optional<glm::vec3>, PartCount> pivots{};
    std::string& error;

    // Appends the triangles as three separate vertices each, in model space, with indices
    // resolved. Sharing vertices would not work here, since each triangle has its own flat normal.
    // A skipped primitive returns true, as it is no error.
    bool primitive(const tinygltf::Primitive& p, const glm::mat4& to_model, int part) {
        // A mode of -1 means the file gave none, for which glTF's default is triangles.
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
        // Without a material the colour is white and the tint 0. The tint goes into the fourth
        // component of the vertex colour, so the alpha of the material and of COLOR_0 is not used.
        glm::vec4 base(1);
        float tint = 0;
        if (p.material >= 0) {
            if (static_cast<std::size_t>(p.material) >= model.materials.size())
                return fail("a material index is out of range");
            const tinygltf::Material& m = model.materials[static_cast<std::size_t>(p.material)];
            const std::vector<double>& f = m.pbrMetallicRoughness.baseColorFactor;
            if (f.size() == 4) base = glm::vec4(f[0], f[1], f[2], f[3]);
            if (m.extras.Has("tint") && m.extras.Get("tint").IsNumber())
                tint = std::clamp(static_cast<float>(m.extras.Get("tint").GetNumberAsDouble()), 0.0f, 1.0f);
        }
        std::vector<uint32_t> order;
        if (p.indices >= 0) {
            AccessorReader idx(model, p.indices, error);
            if (!idx.ok()) return false;
            order.resize(idx.count());
            for (std::size_t i = 0; i < idx.count(); ++i) {
                order[i] = idx.index(i);
                // Checked here because the reads from pos and col below do no range check of their
                // own.
                if (order[i] >= pos.count()) return fail("an index is past the last vertex");
            }
        } else {
            order.resize(pos.count());
            for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
        }
        // Counts what earlier primitives added and is tested before this one is appended: 150,000
        // present and 60,000 more is refused.
        if (mesh.vertices.size() / 3 + order.size() / 3 > kMaxTriangles) return fail("more than 200,000 triangles");
        // One or two indices left over at the end are dropped: with 7 indices, triangles start at
        // 0 and 3, and 6 fails the test.
        for (std::size_t t = 0; t + 2 < order.size(); t += 3) {
            glm::vec3 corner[3];
            glm::vec4 colour[3];
            for (int k = 0; k < 3; ++k) {
                const uint32_t v = order[t + static_cast<std::size_t>(k)];
                corner[k] = glm::vec3(to_model * glm::vec4(pos.get(v, 0), pos.get(v, 1), pos.get(v, 2), 1));
                glm::vec3 c(1);
                if (col) c = glm::vec3(col->get(v, 0), col->get(v, 1), col->get(v, 2));
                colour[k] = glm::vec4(c * glm::vec3(base), tint);
            }
            // Taken from the transformed corners, so the node's rotation and scale are already in
            // it. Corners (0,0,0), (1,0,0), (0,1,0) give a normal along +z: counter-clockwise
            // corners face the viewer.
            glm::vec3 n = glm::cross(corner[1] - corner[0], corner[2] - corner[0]);
            const float len = glm::length(n);
            if (len < 1e-12f) continue;  // no area, nothing to see
            n /= len;
            for (int k = 0; k < 3; ++k) mesh.vertices.push_back({corner[k], n, colour[k], static_cast<float>(part)});
        }
        return true;
    }

    bool node(int index, const glm::mat4& parent, int parent_part, int depth) {
        if (index < 0 || static_cast<std::size_t>(index) >= model.nodes.size())
            return fail("a node index is out of range");
        // Child links come from the file and could form a loop, which would otherwise recurse
        // until the stack ran out.
        if (depth > 64) return fail("the node hierarchy is deeper than 64 (a cycle?)");
        const tinygltf::Node& n = model.nodes[static_cast<std::size_t>(index)];
        const glm::mat4 to_model = parent * local_matrix(n);
        int part = part_of(n.name);
        // The fourth column is the node's origin in model space. A head at (0, 0.5, 0.8) under an
        // unrotated, unscaled body at (0, 1, 0) gets the pivot (0, 1.5, 0.8).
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

}  // namespace

// On failure error holds the reason, and rig is left as it was, while mesh may be empty or partly
// filled; use neither unless this returns true.
bool read_model_file(const std::filesystem::path& file, Rig kind, MeshData& mesh, RigLayout& rig, std::string& error) {
    tinygltf::TinyGLTF loader;
    tinygltf::Model model;
    std::string warn;
    error.clear();
    const bool binary = file.extension() == ".glb";
    const bool parsed = binary ? loader.LoadBinaryFromFile(&model, &error, &warn, file.string())
                               : loader.LoadASCIIFromFile(&model, &error, &warn, file.string());
    if (!parsed) {
        if (error.empty()) error = "not a glTF 2.0 file";
        while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
        return false;
    }
    mesh = MeshData{};
    Reader r{model, mesh, {}, error};
    std::vector<int> roots;
    // Takes the default scene, or the first one if none is set. With no scene at all there are no
    // roots, and the checks below report what is missing.
    if (model.defaultScene >= 0 && static_cast<std::size_t>(model.defaultScene) < model.scenes.size())
        roots = model.scenes[static_cast<std::size_t>(model.defaultScene)].nodes;
    else if (!model.scenes.empty()) roots = model.scenes.front().nodes;
    // Roots begin as part of the body, so geometry without a named part above it moves with the
    // body.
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
    rig = RigLayout{};
    rig.rig = kind;
    // Optional parts without a node turn about the body's pivot. The origin serves where no body
    // node was found, which the check above allows for kinds with no required parts.
    const glm::vec3 body = r.pivots[PartBody].value_or(glm::vec3(0));
    for (int p = 0; p < PartCount; ++p) rig.pivot[p] = r.pivots[static_cast<std::size_t>(p)].value_or(body);
    // A biped's gun without its own node turns about the right arm's pivot, not the body's.
    if (!r.pivots[PartGun] && kind == Rig::Biped) rig.pivot[PartGun] = rig.pivot[PartArmRight];
    // The pivot's height stands for the leg's length, which holds for a model whose feet are at y
    // = 0.
    rig.leg_length = kind == Rig::None ? 0.0f : rig.pivot[PartLegBackLeft].y;
    return true;
}

namespace {

// An entry that is not usable is kept too: it records that the name has no good file, so the disk
// is not tried again.
struct Entry {
    bool usable = false;
    MeshData mesh;
    RigLayout rig;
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

// The reference stays valid while other names are added, since an unordered_map does not move its
// elements, but set_model_folder ends it by clearing the map.
const Entry& entry(std::string_view name) {
    auto& cache = entries();
    auto it = cache.find(std::string(name));
    if (it != cache.end()) return it->second;
    Entry e;
    std::error_code ec;
    if (!folder_path().empty())
        for (const char* ext : {".gltf", ".glb"}) {
            const std::filesystem::path file = folder_path() / (std::string(name) + ext);
            // With the error code argument a missing or unreadable path gives false instead of an
            // exception.
            if (!std::filesystem::is_regular_file(file, ec)) continue;
            std::string error;
            if (read_model_file(file, rig_layout(name).rig, e.mesh, e.rig, error)) {
                e.usable = true;
                // The pivots are in the mesh's coordinates, so mesh and rig are passed together.
                if (!keeps_own_size(name)) fit_unit_box(e.mesh, e.rig);
            } else {
                engine::log::warn("model file {}: {}; the generated mesh is drawn instead", file.string(), error);
            }
            // The first file that exists settles the matter: after a .gltf that fails to load, a
            // .glb of the same name is not tried.
            break;
        }
    return cache.emplace(std::string(name), std::move(e)).first->second;
}

}  // namespace

void set_model_folder(const std::filesystem::path& folder) {
    // Naming the same folder again keeps the cache, so files changed on disk in the meantime are
    // not read anew.
    if (folder == folder_path()) return;
    folder_path() = folder;
    entries().clear();
}

const std::filesystem::path& model_folder() { return folder_path(); }

bool has_model_file(std::string_view name) { return entry(name).usable; }

// Returns a copy. This and model_rig choose by the same usable flag, so the pivots belong to the
// mesh they are used with.
MeshData model_mesh(std::string_view name) {
    const Entry& e = entry(name);
    return e.usable ? e.mesh : generate_mesh(name);
}

RigLayout model_rig(std::string_view name) {
    const Entry& e = entry(name);
    return e.usable ? e.rig : rig_layout(name);
}

}  // namespace desktop
