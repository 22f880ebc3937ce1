// The trees, rocks and bushes far from the eye merged, on a software renderer, by squares of
// ground: one mesh a square and level of detail, every kind in it, built the first time it is drawn and
// drawn as one plain draw. A software rasteriser sets up every instance of an instanced draw
// as a draw of its own, so a far wood of fifty trees costs fifty set-ups; merged, it costs one,
// and the vertices are the same. The near ones stay instanced, each at its own detail and
// casting its shadow.
#include "display/model_files.h"
#include "display/world_renderer_impl.h"

#include <algorithm>
#include <cmath>

namespace display {

namespace {

// The kinds merged: what stands still over the ground. Dropped guns and the like stay
// instanced, as do the grass round the eye.
constexpr const char* kMergedKinds[] = {"tree", "tree_broadleaf", "tree_acacia", "rock", "bush"};
constexpr int kMergedKindCount = static_cast<int>(std::size(kMergedKinds));

glm::ivec2 cell_of(glm::vec3 at) {
    return {static_cast<int>(std::floor(at.x / kMergedCell)), static_cast<int>(std::floor(at.z / kMergedCell))};
}

uint64_t cell_key(glm::ivec2 cell) {
    return static_cast<uint64_t>(static_cast<uint32_t>(cell.x)) << 32 | static_cast<uint32_t>(cell.y);
}

// The distance on the ground from the eye to the nearest point of a square.
float reach_of(glm::vec3 eye, glm::ivec2 cell) {
    const glm::vec2 lo = glm::vec2(cell) * kMergedCell, hi = lo + kMergedCell;
    const glm::vec2 e(eye.x, eye.z);
    return glm::distance(e, glm::clamp(e, lo, hi));
}

// What a square's instances were built from, to notice when one moves, goes or comes.
uint64_t signature_of(const std::vector<std::pair<int, Instance>>& v) {
    uint64_t h = 1469598103934665603ull;
    for (const auto& [kind, i] : v) {
        h = (h ^ static_cast<uint64_t>(kind)) * 1099511628211ull;
        const auto* bytes = reinterpret_cast<const unsigned char*>(&i);
        for (std::size_t k = 0; k < sizeof(Instance); ++k) h = (h ^ bytes[k]) * 1099511628211ull;
    }
    return h ^ v.size();
}

}  // namespace

float WorldRenderer::Impl::merged_reach(glm::vec3 eye, glm::vec3 at) { return reach_of(eye, cell_of(at)); }

void WorldRenderer::Impl::take_far_cells(glm::vec3 eye) {
    for (auto& [key, c] : cells) c.members.clear();
    for (int kind = 0; kind < kMergedKindCount; ++kind) {
        auto it = list.rigid.find(kMergedKinds[kind]);
        if (it == list.rigid.end()) continue;
        std::vector<Instance>& v = it->second;
        std::size_t kept = 0;
        for (const Instance& i : v) {
            const glm::ivec2 cell = cell_of(glm::vec3(i.model[3]));
            if (reach_of(eye, cell) < kMergedBeyond) {
                v[kept++] = i;
                continue;
            }
            Cell& c = cells[cell_key(cell)];
            c.square = cell;
            c.members.push_back({kind, i});
        }
        v.resize(kept);
    }
}

void WorldRenderer::Impl::lay_out_cells(const ViewSetup& view) {
    cell_draws.clear();
    for (auto it = cells.begin(); it != cells.end();) {
        Cell& c = it->second;
        if (c.members.empty()) {
            // A far square with nothing in it any more (another scene, or its objects gone)
            // gives its meshes back; a near one keeps them for when the eye walks away.
            if (reach_of(view.eye, c.square) >= kMergedBeyond) {
                for (GpuMesh& m : c.meshes) release(m);
                it = cells.erase(it);
            } else {
                ++it;
            }
            continue;
        }
        ++it;
        if (const uint64_t s = signature_of(c.members); s != c.signature) {
            for (GpuMesh& m : c.meshes) release(m);
            c.signature = s;
            c.lo = glm::vec3(1e30f), c.hi = glm::vec3(-1e30f);
            c.size = 0;
            for (const auto& [kind, i] : c.members) {
                for (int k = 0; k < 8; ++k) {
                    const glm::vec3 corner{k & 1 ? 0.5f : -0.5f, k & 2 ? 1.0f : 0.0f, k & 4 ? 0.5f : -0.5f};
                    const glm::vec3 w(i.model * glm::vec4(corner, 1));
                    c.lo = glm::min(c.lo, w), c.hi = glm::max(c.hi, w);
                }
                c.size = std::max({c.size, glm::length(glm::vec3(i.model[0])), glm::length(glm::vec3(i.model[1])),
                                   glm::length(glm::vec3(i.model[2]))});
            }
        }
        if (!box_in_view(view.view_projection, c.lo, c.hi)) continue;
        // The detail its largest object would take at the square's nearest point: never
        // coarser than any of them would be drawn alone.
        const float distance = std::max(glm::distance(glm::clamp(view.eye, c.lo, c.hi), view.eye), 0.01f);
        const int detail = detail_of(c.size / distance * pixels_per_radian);
        GpuMesh& m = c.meshes[detail];
        if (!m.vao) m = upload(merged_mesh(detail, c.members));
        cell_draws.push_back({&m, distance, c.members.size()});
    }
    std::sort(cell_draws.begin(), cell_draws.end(),
              [](const CellDraw& a, const CellDraw& b) { return a.nearest < b.nearest; });
}

const MeshData& WorldRenderer::Impl::merged_source(int kind, int detail) {
    const std::string name = kMergedKinds[kind];
    const std::string key = name + "#" + std::to_string(detail);
    auto source = cell_sources.find(key);
    if (source == cell_sources.end())
        source = cell_sources
                     .emplace(key, detail > 0 ? coarser_mesh(model_mesh(name), kDetailCells[detail]) : model_mesh(name))
                     .first;
    return source->second;
}

MeshData WorldRenderer::Impl::merged_mesh(int detail, const std::vector<std::pair<int, Instance>>& members) {
    MeshData out;
    for (const auto& [kind, i] : members)
        append_placed(merged_source(kind, detail).vertices, i.model, i.color, out.vertices);
    return out;
}

}  // namespace display
