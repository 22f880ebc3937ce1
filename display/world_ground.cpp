// The world renderer's ground: each terrain's meshes at three levels of detail with the
// hills beyond it, built from its collider, and the squares of it the view sees.
#include "display/world_renderer_impl.h"
#include "engine/physics/colliders.h"
#include "engine/scene/scene_object.h"

#include <algorithm>

namespace display {

// The ground, built once per terrain from its collider and rebuilt only if that changes.
void WorldRenderer::Impl::refresh_terrains() {
    for (auto& [t, m] : terrains) m.seen = false;
    for (const engine::TerrainCollider* t : list.terrains) {
        TerrainMesh& tm = terrains[t];
        tm.seen = true;
        const uint64_t version = t->object().transform().version();
        double checksum = 0;
        for (float h : t->samples()) checksum += h;
        if (tm.mesh.vao && tm.samples == t->samples().data() && tm.sample_count == t->samples().size() &&
            tm.version == version && tm.checksum == checksum)
            continue;
        release(tm.mesh);
        release(tm.mid);
        release(tm.coarse);
        // The ground never moves under the sun: its light is worked out here, once.
        MeshData ground = terrain_mesh(*t);
        bake_lighting(ground, kDaylight);
        tm.mesh = upload(ground);
        tm.chunks = ground.chunks;
        MeshData mid = terrain_mesh(*t, 16, kMidCells);
        bake_lighting(mid, kDaylight);
        tm.mid = upload(mid);
        tm.mid_chunks = mid.chunks;
        MeshData far = terrain_mesh(*t, 16, kCoarseCells);
        bake_lighting(far, kDaylight);
        tm.coarse = upload(far);
        tm.coarse_chunks = far.chunks;
        release(tm.horizon);
        const glm::vec2 centre = (glm::vec2(ground.min.x, ground.min.z) + glm::vec2(ground.max.x, ground.max.z)) * 0.5f;
        const float inner = std::max(ground.max.x - ground.min.x, ground.max.z - ground.min.z) * 0.5f;
        tm.horizon = upload(horizon_mesh(centre, inner, ground.min.y, kDaylight));
        tm.bushes = scatter_bushes(*t, ground.min, ground.max);
        tm.samples = t->samples().data();
        tm.sample_count = t->samples().size();
        tm.version = version;
        tm.checksum = checksum;
    }
    for (auto it = terrains.begin(); it != terrains.end();) {
        if (!it->second.seen) {
            release(it->second.mesh);
            release(it->second.mid);
            release(it->second.coarse);
            release(it->second.horizon);
            it = terrains.erase(it);
        } else {
            ++it;
        }
    }
}

// The squares of ground the view can see at one level of detail, neighbours in the
// buffer drawn as one run: 0 the near ones in full, 1 the middle ones at half the cells,
// 2 the far ones coarse (a software rasteriser pays per triangle, and small faces and
// the haze hide the difference there). Skirts under the coarser squares' edges hide the
// slits where two levels meet.
void WorldRenderer::Impl::draw_ground(const TerrainMesh& tm, const ViewSetup& v, std::size_t instance, int level) {
    const bool has_mid = tm.mid_chunks.size() == tm.chunks.size(),
               has_coarse = tm.coarse_chunks.size() == tm.chunks.size();
    auto level_of = [&](const MeshChunk& fine) {
        const float d = glm::distance(glm::clamp(v.eye, fine.min, fine.max), v.eye);
        const int wanted = d < kFullGround ? 0 : d < kNearGround ? 1 : 2;
        if (wanted == 2 && !has_coarse) return has_mid ? 1 : 0;
        return wanted == 1 && !has_mid ? 0 : wanted;
    };
    const GpuMesh& mesh = level == 0 ? tm.mesh : level == 1 ? tm.mid : tm.coarse;
    const std::vector<MeshChunk>& chunks = level == 0 ? tm.chunks : level == 1 ? tm.mid_chunks : tm.coarse_chunks;
    if (chunks.size() != tm.chunks.size()) return;
    bind_instances(mesh, instance);
    std::size_t run_first = 0, run_count = 0;
    auto flush = [&] {
        if (run_count == 0) return;
        glDrawArraysInstanced(GL_TRIANGLES, static_cast<GLint>(run_first), static_cast<GLsizei>(run_count), 1);
        ++stats.draw_calls;
        stats.triangles += static_cast<long>(run_count / 3);
        run_count = 0;
    };
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        const MeshChunk& c = chunks[k];
        const MeshChunk& fine = tm.chunks[k];
        if (level_of(fine) != level || !box_in_view(v.view_projection, fine.min, fine.max)) {
            flush();
            continue;
        }
        if (run_count > 0 && run_first + run_count == c.first) {
            run_count += c.count;
        } else {
            flush();
            run_first = c.first, run_count = c.count;
        }
    }
    flush();
}

}  // namespace display
