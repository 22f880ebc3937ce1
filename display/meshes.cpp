#include "display/meshes.h"

#include "engine/physics/colliders.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace display {
namespace {

constexpr float kPi = 3.14159265358979f;

// Colours: the a channel says how much the Model colour tints a vertex.
constexpr glm::vec4 kTinted{1, 1, 1, 1};
// The marker's: a loud magenta no scene would choose, so a model that failed to load shows.
constexpr glm::vec4 kMissing{1.0f, 0.0f, 0.85f, 0};

// Tints a vertex colour: a lighter or darker shade of whatever the Model colour is.
glm::vec4 shade(float k) { return {k, k, k, 1}; }

// Appends primitives to a mesh; every primitive is convex, so each face's normal is made
// to point away from the primitive's centre whatever order its corners came in.
class Builder {
public:
    explicit Builder(MeshData& mesh) : mesh_(mesh) {}

    void triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 inside, glm::vec4 color, int part) {
        glm::vec3 n = glm::cross(b - a, c - a);
        float len = glm::length(n);
        // Degenerate (the rows at an ellipsoid's poles): no area, and no trustworthy normal.
        if (len <= 1e-5f * glm::length(b - a) * glm::length(c - a) || len < 1e-12f) return;
        n /= len;
        if (glm::dot(n, (a + b + c) / 3.0f - inside) < 0) {
            n = -n;
            std::swap(b, c);
        }
        for (glm::vec3 p : {a, b, c}) mesh_.vertices.push_back({p, n, color, static_cast<float>(part)});
    }

    void quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 inside, glm::vec4 color, int part) {
        triangle(a, b, c, inside, color, part);
        triangle(a, c, d, inside, color, part);
    }

    // An axis-aligned box from its centre and half extents.
    void box(glm::vec3 c, glm::vec3 h, glm::vec4 color, int part) {
        glm::vec3 p[8];
        for (int i = 0; i < 8; ++i)
            p[i] = c + glm::vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
        quad(p[0], p[1], p[3], p[2], c, color, part);  // -z
        quad(p[4], p[5], p[7], p[6], c, color, part);  // +z
        quad(p[0], p[2], p[6], p[4], c, color, part);  // -x
        quad(p[1], p[3], p[7], p[5], c, color, part);  // +x
        quad(p[0], p[1], p[5], p[4], c, color, part);  // -y
        quad(p[2], p[3], p[7], p[6], c, color, part);  // +y
    }

    // A low-poly ellipsoid; `jitter` roughens it (rocks), from a deterministic seed.
    void ellipsoid(glm::vec3 c, glm::vec3 r, glm::vec4 color, int part, int slices = 8, int stacks = 5,
                   float jitter = 0, uint32_t seed = 0) {
        std::vector<glm::vec3> ring((stacks + 1) * (slices + 1));
        for (int s = 0; s <= stacks; ++s) {
            float v = kPi * static_cast<float>(s) / static_cast<float>(stacks);
            for (int k = 0; k <= slices; ++k) {
                float u = 2 * kPi * static_cast<float>(k % slices) / static_cast<float>(slices);
                glm::vec3 d(std::sin(v) * std::cos(u), -std::cos(v), std::sin(v) * std::sin(u));
                float f = 1;
                if (jitter > 0 && s > 0 && s < stacks) f += jitter * (hash(seed, s * 131 + (k % slices)) - 0.5f) * 2;
                ring[s * (slices + 1) + k] = c + d * r * f;
            }
        }
        for (int s = 0; s < stacks; ++s)
            for (int k = 0; k < slices; ++k) {
                glm::vec3 a = ring[s * (slices + 1) + k], b = ring[s * (slices + 1) + k + 1];
                glm::vec3 d = ring[(s + 1) * (slices + 1) + k + 1], e = ring[(s + 1) * (slices + 1) + k];
                triangle(a, b, d, c, color, part);
                triangle(a, d, e, c, color, part);
            }
    }

    // A frustum (a cone when r1 is 0) from the centre of its base to the centre of its top.
    void frustum(glm::vec3 base, glm::vec3 top, float r0, float r1, glm::vec4 color, int part, int sides = 6) {
        glm::vec3 axis = top - base;
        if (glm::length(axis) < 1e-6f) return;  // no length, nothing to draw
        glm::vec3 a = std::abs(glm::normalize(axis).y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
        glm::vec3 u = glm::normalize(glm::cross(axis, a)), w = glm::normalize(glm::cross(axis, u));
        glm::vec3 inside = (base + top) * 0.5f;
        for (int k = 0; k < sides; ++k) {
            float t0 = 2 * kPi * static_cast<float>(k) / static_cast<float>(sides);
            float t1 = 2 * kPi * static_cast<float>(k + 1) / static_cast<float>(sides);
            glm::vec3 d0 = u * std::cos(t0) + w * std::sin(t0), d1 = u * std::cos(t1) + w * std::sin(t1);
            glm::vec3 b0 = base + d0 * r0, b1 = base + d1 * r0, c0 = top + d0 * r1, c1 = top + d1 * r1;
            triangle(b0, b1, c1, inside, color, part);
            if (r1 > 0) triangle(b0, c1, c0, inside, color, part);
            triangle(base, b0, b1, inside, color, part);
            if (r1 > 0) triangle(top, c0, c1, inside, color, part);
        }
    }

    static float hash(uint32_t seed, int n) {
        uint32_t h = seed * 747796405u + static_cast<uint32_t>(n) * 2891336453u + 12345u;
        h ^= h >> 16;
        h *= 0x7feb352du;
        h ^= h >> 15;
        h *= 0x846ca68bu;
        h ^= h >> 16;
        return static_cast<float>(h & 0xffffff) / static_cast<float>(0xffffff);
    }

private:
    MeshData& mesh_;
};

// A tuft of grass: five thin blades leaning out from a point.
void build_grass(Builder& b) {
    for (int i = 0; i < 5; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / 5 + 0.4f * Builder::hash(61, i);
        const glm::vec3 out(std::cos(a), 0, std::sin(a)), side(-std::sin(a), 0, std::cos(a));
        const float h = 0.6f + 0.4f * Builder::hash(67, i);
        const glm::vec3 tip = out * 0.35f + glm::vec3(0, h, 0);
        b.triangle(side * 0.06f, -side * 0.06f, tip, tip - out * 0.5f - glm::vec3(0, 0.3f, 0),
                   shade(0.9f + 0.1f * static_cast<float>(i % 2)), 0);
    }
}

void build_post(Builder& b) {
    b.box({0, 0.45f, 0}, {0.5f, 0.45f, 0.5f}, kTinted, 0);
    b.box({0, 0.93f, 0}, {0.52f, 0.035f, 0.52f}, {0.95f, 0.95f, 0.92f, 0}, 0);
    b.box({0, 0.985f, 0}, {0.5f, 0.015f, 0.5f}, kTinted, 0);
}

void build_capsule(Builder& b) {
    b.frustum({0, 0.25f, 0}, {0, 0.75f, 0}, 0.5f, 0.5f, kTinted, 0, 10);
    b.ellipsoid({0, 0.75f, 0}, {0.5f, 0.25f, 0.5f}, kTinted, 0, 10, 4);
    b.ellipsoid({0, 0.25f, 0}, {0.5f, 0.25f, 0.5f}, kTinted, 0, 10, 4);
}

void bounds(MeshData& m) {
    if (m.vertices.empty()) return;
    m.min = m.max = m.vertices.front().position;
    for (const MeshVertex& v : m.vertices) {
        m.min = glm::min(m.min, v.position);
        m.max = glm::max(m.max, v.position);
    }
}

// The stretch that makes a built mesh fill its unit box: x and z out to +-0.5 about the
// origin, the lowest point at 0 (what is modelled sinking below the ground stays below)
// and the top at 1. Antlers, tails and snouts are modelled by eye; this keeps a Model's
// size the object's true extent whatever they add.
struct Fit {
    glm::vec3 scale{1};
    float lift = 0;  // taken off y before scaling
    glm::vec3 operator()(glm::vec3 p) const { return (p - glm::vec3(0, lift, 0)) * scale; }
};

Fit fit_for(const MeshData& m) {
    auto reach = [](float lo, float hi, float want) {
        float r = std::max(std::abs(lo), std::abs(hi));
        return r > 1e-6f ? want / r : 1.0f;
    };
    Fit f;
    f.lift = std::max(m.min.y, 0.0f);
    f.scale = {reach(m.min.x, m.max.x, 0.5f), m.max.y - f.lift > 1e-6f ? 1.0f / (m.max.y - f.lift) : 1.0f,
               reach(m.min.z, m.max.z, 0.5f)};
    return f;
}

void apply_fit(MeshData& m, const Fit& f) {
    for (MeshVertex& v : m.vertices) {
        v.position = f(v.position);
        v.normal = glm::normalize(v.normal / f.scale);  // normals stretch by the inverse
    }
    bounds(m);
}

// The shape drawn for a model whose file cannot be read: a box filling the object's size in
// the marker's colour, with a band round its middle so it never passes for a plain box.
void build_marker(Builder& b) {
    b.box({0, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, kMissing, 0);
    b.box({0, 0.5f, 0}, {0.505f, 0.06f, 0.505f}, {0.1f, 0.1f, 0.1f, 0}, 0);
}

constexpr std::array<std::string_view, 6> kGenerated = {"box", "sphere", "capsule", "post", "grass", "marker"};

MeshData build_mesh(std::string_view name) {
    MeshData m;
    Builder b(m);
    if (name == "grass") {
        build_grass(b);
        // Lit as the ground it grows from: blades facing every way would flicker dark.
        for (MeshVertex& v : m.vertices) v.normal = {0, 1, 0};
    } else if (name == "post") build_post(b);
    else if (name == "sphere") b.ellipsoid({0, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, kTinted, 0, 10, 6);
    else if (name == "capsule") build_capsule(b);
    else if (name == "marker") build_marker(b);
    else b.box({0, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, kTinted, 0);
    bounds(m);
    return m;
}

}  // namespace

bool is_known_mesh(std::string_view name) {
    return std::find(kGenerated.begin(), kGenerated.end(), name) != kGenerated.end();
}

MeshData generate_mesh(std::string_view name) {
    MeshData m = build_mesh(name);
    apply_fit(m, fit_for(m));
    return m;
}

glm::mat4 fit_unit_box(MeshData& mesh, RigLayout& rig) {
    bounds(mesh);
    const Fit f = fit_for(mesh);
    apply_fit(mesh, f);
    for (glm::vec3& p : rig.pivot) p = f(p);
    rig.leg_length *= f.scale.y;
    glm::mat4 m(1);
    m[0][0] = f.scale.x, m[1][1] = f.scale.y, m[2][2] = f.scale.z;
    m[3][1] = -f.lift * f.scale.y;
    return m;
}

MeshData terrain_mesh(const engine::TerrainCollider& terrain, int chunk_cells, int coarse) {
    std::vector<glm::vec3> corners;
    std::vector<int> indices;
    terrain.append_triangles(corners, indices);
    MeshData m;
    m.vertices.reserve(indices.size());
    float low = 1e30f, high = -1e30f;
    for (const glm::vec3& p : corners) low = std::min(low, p.y), high = std::max(high, p.y);
    const float span = std::max(high - low, 0.001f);
    const glm::vec3 grass{0.33f, 0.52f, 0.2f}, meadow{0.5f, 0.56f, 0.26f}, earth{0.47f, 0.38f, 0.25f};
    auto add_face = [&](std::size_t k, std::size_t face) {
        glm::vec3 a = corners[indices[k]], b = corners[indices[k + 1]], c = corners[indices[k + 2]];
        glm::vec3 n = glm::cross(b - a, c - a);
        float len = glm::length(n);
        n = len > 0 ? n / len : glm::vec3(0, 1, 0);
        if (n.y < 0) {  // the collider's winding is its own business: the ground faces up
            n = -n;
            std::swap(b, c);
        }
        float h = ((a.y + b.y + c.y) / 3 - low) / span;
        float steep = std::clamp((1 - n.y) * 6, 0.0f, 1.0f);
        glm::vec3 col = glm::mix(grass, meadow, std::clamp(h * 1.4f - 0.2f, 0.0f, 1.0f));
        col = glm::mix(col, earth, steep);
        // A little brightness per face gives the low-poly ground its grain.
        col *= 0.93f + 0.14f * Builder::hash(11, static_cast<int>(face));
        glm::vec4 color(col, 0);
        for (glm::vec3 p : {a, b, c}) m.vertices.push_back({p, n, color, 0});
    };
    // The collider lists two triangles a cell, row by row along x: regroup them in squares.
    const int cells = std::max(terrain.resolution - 1, 1);
    const int step = std::max(chunk_cells, 1);
    if (indices.size() != static_cast<std::size_t>(cells) * static_cast<std::size_t>(cells) * 6) {
        for (std::size_t k = 0; k + 2 < indices.size(); k += 3) add_face(k, k / 3);  // not a grid: one chunk
        bounds(m);
        m.chunks.push_back({0, m.vertices.size(), m.min, m.max});
        return m;
    }
    // A coarse ground takes every `coarse`-th sample: its faces span several cells, on the
    // same corners as the fine one (which lie exactly on the collider).
    const int n = cells + 1;
    const int stride = std::max(coarse, 1);
    auto add_span = [&](int i0, int j0, int i1, int j1, std::size_t seed) {
        const int a = j0 * n + i0, b = j0 * n + i1, c = j1 * n + i0, d = j1 * n + i1;
        std::vector<int> quad = {a, c, b, b, c, d};
        indices.insert(indices.end(), quad.begin(), quad.end());
        add_face(indices.size() - 6, seed);
        add_face(indices.size() - 3, seed + 1);
        indices.resize(indices.size() - 6);
    };
    for (int cj = 0; cj < cells; cj += step)
        for (int ci = 0; ci < cells; ci += step) {
            MeshChunk chunk;
            chunk.first = m.vertices.size();
            for (int j = cj; j < std::min(cj + step, cells); j += stride)
                for (int i = ci; i < std::min(ci + step, cells); i += stride) {
                    const std::size_t cell =
                        static_cast<std::size_t>(j) * static_cast<std::size_t>(cells) + static_cast<std::size_t>(i);
                    if (stride == 1) {
                        add_face(cell * 6, cell * 2);
                        add_face(cell * 6 + 3, cell * 2 + 1);
                    } else {
                        add_span(i, j, std::min(i + stride, std::min(ci + step, cells)),
                                 std::min(j + stride, std::min(cj + step, cells)), cell * 2);
                    }
                }
            if (stride > 1) {
                // Skirts hanging from the square's edges hide the slits where a coarse
                // square meets a full one, whose edges follow the cells between its corners.
                const int i0 = ci, i1 = std::min(ci + step, cells), j0 = cj, j1 = std::min(cj + step, cells);
                const glm::vec3 down(0, 1.5f, 0), up(0, 1, 0);
                const glm::vec4 color(grass * 0.95f, 0);
                auto skirt = [&](int ia, int ja, int ib, int jb) {
                    const glm::vec3 p = corners[static_cast<std::size_t>(ja * n + ia)],
                                    q = corners[static_cast<std::size_t>(jb * n + ib)];
                    for (glm::vec3 v : {p, q, q - down, p, q - down, p - down})  // faces are not culled
                        m.vertices.push_back({v, up, color, 0});
                };
                for (int i = i0; i < i1; i += stride) {
                    skirt(i, j0, std::min(i + stride, i1), j0);
                    skirt(i, j1, std::min(i + stride, i1), j1);
                }
                for (int j = j0; j < j1; j += stride) {
                    skirt(i0, j, i0, std::min(j + stride, j1));
                    skirt(i1, j, i1, std::min(j + stride, j1));
                }
            }
            chunk.count = m.vertices.size() - chunk.first;
            chunk.min = chunk.max = m.vertices[chunk.first].position;
            for (std::size_t v = chunk.first; v < m.vertices.size(); ++v) {
                chunk.min = glm::min(chunk.min, m.vertices[v].position);
                chunk.max = glm::max(chunk.max, m.vertices[v].position);
            }
            m.chunks.push_back(chunk);
        }
    bounds(m);
    return m;
}

void bake_lighting(MeshData& mesh, const Sunlight& light) {
    for (MeshVertex& v : mesh.vertices) {
        float sun = std::max(glm::dot(v.normal, light.direction), 0.0f);
        glm::vec3 ambient = glm::mix(light.ground_ambient, light.sky_ambient, v.normal.y * 0.5f + 0.5f);
        v.color = glm::vec4(glm::vec3(v.color) * (ambient + light.color * sun), 0);
    }
}

MeshData horizon_mesh(glm::vec2 centre, float inner, float ground_y, const Sunlight& light) {
    MeshData m;
    Builder b(m);
    constexpr int kSlices = 96;
    struct Ring {
        float from, to, low, high;  // m out from the inner edge, and heights above ground_y
        glm::vec3 foot, top;        // colours
        float seed;
    };
    const Ring rings[2] = {{0, 260, -6, 38, {0.33f, 0.5f, 0.2f}, {0.5f, 0.6f, 0.3f}, 1.3f},
                           {180, 520, -10, 110, {0.38f, 0.5f, 0.46f}, {0.5f, 0.58f, 0.62f}, 4.1f}};
    for (const Ring& r : rings) {
        // The ridge height round the ring: a few waves of their own lengths, never below 0.3.
        auto ridge = [&](int slice) {
            const float a = 2 * kPi * static_cast<float>(slice % kSlices) / kSlices;
            const float w = 0.5f + 0.25f * std::sin(3 * a + r.seed) + 0.15f * std::sin(7 * a + 2 * r.seed) +
                            0.1f * std::sin(17 * a + 3 * r.seed);
            return std::max(0.3f, w);
        };
        auto point = [&](int slice, float out, float h) {
            const float a = 2 * kPi * static_cast<float>(slice % kSlices) / kSlices;
            const float radius = inner + out;
            return glm::vec3(centre.x + std::cos(a) * radius, ground_y + h, centre.y + std::sin(a) * radius);
        };
        const float mid = r.from + (r.to - r.from) * 0.45f;
        for (int sl = 0; sl < kSlices; ++sl) {
            const float h0 = r.low + (r.high - r.low) * ridge(sl), h1 = r.low + (r.high - r.low) * ridge(sl + 1);
            const glm::vec3 a0 = point(sl, r.from, r.low), a1 = point(sl + 1, r.from, r.low);
            const glm::vec3 c0 = point(sl, mid, h0), c1 = point(sl + 1, mid, h1);
            const glm::vec3 e0 = point(sl, r.to, r.low * 2), e1 = point(sl + 1, r.to, r.low * 2);
            const float k = std::clamp((h0 + h1) * 0.5f / r.high, 0.0f, 1.0f);
            const glm::vec4 col(glm::mix(r.foot, r.top, k), 0);
            // Inside points chosen under the surface so the faces look up and out.
            const glm::vec3 below = point(sl, mid, r.low * 3 - 50);
            b.quad(a0, a1, c1, c0, below, col, 0);
            b.quad(c0, c1, e1, e0, below, glm::vec4(glm::vec3(col) * 0.85f, 0), 0);
        }
    }
    bounds(m);
    bake_lighting(m, light);
    return m;
}

MeshData cloud_mesh(const Sunlight& light) {
    MeshData m;
    Builder b(m);
    constexpr int kClouds = 11;
    for (int c = 0; c < kClouds; ++c) {
        const float a = 2 * kPi * (static_cast<float>(c) + Builder::hash(31, c) * 0.6f) / kClouds;
        const float dist = 520 + 200 * Builder::hash(37, c), height = 200 + 100 * Builder::hash(41, c);
        const glm::vec3 at(std::cos(a) * dist, height, std::sin(a) * dist);
        const glm::vec3 along = glm::normalize(glm::vec3(-std::sin(a), 0, std::cos(a)));
        const int puffs = 3 + static_cast<int>(Builder::hash(43, c) * 3);
        const float scale = 22 + 18 * Builder::hash(47, c);
        // A cumulus: a row of broad, flattish puffs for its base, and rounder ones heaped
        // on its middle, each a little lumpy so no two read as the same ball.
        for (int p = 0; p < puffs; ++p) {
            const float u = (static_cast<float>(p) - (puffs - 1) * 0.5f) * 0.75f;
            const float r = scale * (0.65f + 0.45f * Builder::hash(53, c * 8 + p));
            const float across = (Builder::hash(61, c * 8 + p) - 0.5f) * r * 0.5f;
            const glm::vec3 centre = at + along * (u * scale) + glm::cross(along, glm::vec3(0, 1, 0)) * across;
            b.ellipsoid(centre, {r, r * 0.5f, r * 0.75f}, {1, 1, 1, 0}, 0, 7, 4, 0.12f,
                        static_cast<uint32_t>(c * 8 + p));
        }
        const int heaps = 1 + static_cast<int>(Builder::hash(67, c) * 2.5f);
        for (int h = 0; h < heaps; ++h) {
            const float u = (static_cast<float>(h) - (heaps - 1) * 0.5f) * 0.7f;
            const float r = scale * (0.55f + 0.3f * Builder::hash(71, c * 4 + h));
            const glm::vec3 centre = at + along * (u * scale) + glm::vec3(0, scale * 0.35f, 0);
            b.ellipsoid(centre, {r, r * 0.8f, r * 0.7f}, {1, 1, 1, 0}, 0, 7, 4, 0.1f,
                        static_cast<uint32_t>(100 + c * 4 + h));
        }
    }
    bounds(m);
    // Lit softly: mostly ambient, so the tops are white and the bellies a pale grey.
    Sunlight soft = light;
    soft.color = light.color * 0.35f;
    soft.sky_ambient = glm::vec3(0.95f);
    soft.ground_ambient = glm::vec3(0.72f, 0.75f, 0.8f);
    bake_lighting(m, soft);
    return m;
}

MeshData sky_dome_mesh(glm::vec3 zenith, glm::vec3 horizon, const Sunlight& light) {
    MeshData m;
    constexpr int kSlices = 24, kStacks = 10;
    constexpr float kLowest = -0.35f;  // radians below the horizon, under the farthest hills
    auto dir = [](int slice, int stack) {
        float e = kLowest + (kPi / 2 - kLowest) * static_cast<float>(stack) / kStacks;
        float a = 2 * kPi * static_cast<float>(slice) / kSlices;
        return glm::vec3(std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a));
    };
    auto color = [&](glm::vec3 d) {
        glm::vec3 c = glm::mix(horizon, zenith, std::pow(std::max(d.y, 0.0f), 0.55f));
        c = glm::mix(c, horizon * 0.92f, std::clamp(-d.y * 4, 0.0f, 1.0f));
        c += light.color * (std::pow(std::max(glm::dot(d, light.direction), 0.0f), 12.0f) * 0.2f);
        return glm::vec4(c, 0);
    };
    for (int st = 0; st < kStacks; ++st)
        for (int sl = 0; sl < kSlices; ++sl) {
            glm::vec3 a = dir(sl, st), b = dir(sl + 1, st), c = dir(sl + 1, st + 1), d = dir(sl, st + 1);
            // Seen from inside: the normals point at the centre, where the eye is.
            for (glm::vec3 p : {a, b, c, a, c, d}) m.vertices.push_back({p, -p, color(p), 0});
        }
    bounds(m);
    return m;
}

}  // namespace display

namespace display {

MeshData coarser_mesh(const MeshData& mesh, int cells) {
    MeshData out;
    out.min = mesh.min, out.max = mesh.max;
    cells = std::max(cells, 1);
    // The groups: one per part and colour, each with its own bounds.
    struct Group {
        glm::vec3 lo{1e30f}, hi{-1e30f};
    };
    auto group_key = [](const MeshVertex& v) {
        uint64_t k = static_cast<uint64_t>(std::lround(v.part));
        // Colours in broad classes (bark, leaves, fur, eyes), not each shade of one.
        for (int c = 0; c < 4; ++c)
            k = k * 5 + static_cast<uint64_t>(std::lround(std::clamp(v.color[c], 0.0f, 1.0f) * 2));
        return k;
    };
    // A face's group is its first vertex's: shades blended across a face do not split it.
    auto face_key = [&](std::size_t i) { return group_key(mesh.vertices[i - i % 3]); };
    std::unordered_map<uint64_t, Group> groups;
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        Group& g = groups[face_key(i)];
        g.lo = glm::min(g.lo, mesh.vertices[i].position), g.hi = glm::max(g.hi, mesh.vertices[i].position);
    }
    // Every vertex to a cluster of its group's grid; a cluster sits at the mean of its vertices.
    struct Cluster {
        glm::vec3 sum{0};
        int count = 0;
        std::uint8_t joint = 0;  // of a skinned mesh: the strongest joint of its first vertex
    };
    const bool skinned = mesh.skin.size() == mesh.vertices.size() && !mesh.skin.empty();
    std::unordered_map<uint64_t, uint32_t> cluster_of;
    std::vector<Cluster> clusters;
    std::vector<uint32_t> vertex_cluster(mesh.vertices.size());
    std::unordered_map<uint64_t, uint32_t> group_index;
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        const MeshVertex& v = mesh.vertices[i];
        const uint64_t gk = face_key(i);
        const Group& g = groups[gk];
        const uint32_t gi = group_index.emplace(gk, static_cast<uint32_t>(group_index.size())).first->second;
        const glm::vec3 extent = glm::max(g.hi - g.lo, glm::vec3(1e-6f));
        const glm::ivec3 c = glm::clamp(glm::ivec3((v.position - g.lo) / extent * static_cast<float>(cells)),
                                        glm::ivec3(0), glm::ivec3(cells - 1));
        const uint64_t key =
            ((static_cast<uint64_t>(gi) * 64 + static_cast<uint64_t>(c.x)) * 64 + static_cast<uint64_t>(c.y)) * 64 +
            static_cast<uint64_t>(c.z);
        const auto [it, added] = cluster_of.emplace(key, static_cast<uint32_t>(clusters.size()));
        if (added) {
            clusters.emplace_back();
            if (skinned) {
                const SkinWeights& w = mesh.skin[i];
                int strongest = 0;
                for (int k = 1; k < 4; ++k)
                    if (w.weights[k] > w.weights[strongest]) strongest = k;
                clusters.back().joint = w.joints[strongest];
            }
        }
        clusters[it->second].sum += v.position;
        ++clusters[it->second].count;
        vertex_cluster[i] = it->second;
    }
    std::unordered_map<uint64_t, bool> faces_seen;
    for (std::size_t t = 0; t + 2 < mesh.vertices.size(); t += 3) {
        std::array<uint32_t, 3> c{vertex_cluster[t], vertex_cluster[t + 1], vertex_cluster[t + 2]};
        if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) continue;
        std::array<uint32_t, 3> sorted = c;
        std::sort(sorted.begin(), sorted.end());
        const uint64_t key = (static_cast<uint64_t>(sorted[0]) * 2097152 + sorted[1]) * 2097152 + sorted[2];
        if (!faces_seen.emplace(key, true).second) continue;
        glm::vec3 p[3];
        for (int k = 0; k < 3; ++k) p[k] = clusters[c[k]].sum / static_cast<float>(clusters[c[k]].count);
        glm::vec3 n = glm::cross(p[1] - p[0], p[2] - p[0]);
        if (glm::dot(n, n) < 1e-14f) continue;
        n = glm::normalize(n);
        // The merged face looks the way the face it came from did.
        const glm::vec3 was = mesh.vertices[t].normal + mesh.vertices[t + 1].normal + mesh.vertices[t + 2].normal;
        if (glm::dot(n, was) < 0) {
            n = -n;
            std::swap(p[1], p[2]);
            std::swap(c[1], c[2]);
        }
        for (int k = 0; k < 3; ++k) {
            MeshVertex v = mesh.vertices[t];  // a face's vertices share its colour and part
            v.position = p[k];
            v.normal = n;
            out.vertices.push_back(v);
            if (skinned) {
                SkinWeights w;
                w.joints[0] = clusters[c[k]].joint;
                out.skin.push_back(w);
            }
        }
    }
    return out;
}

}  // namespace display
