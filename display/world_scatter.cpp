// What the world renderer spreads over the ground itself: bushes over every terrain, grass
// and flowers round the eye on the high setting, and a soft patch under each animal.
#include "display/world_renderer_impl.h"
#include "engine/physics/colliders.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace display {

// Bushes over the ground, the same ones every time: one in some cells of an 18 m grid,
// kept off the ground's outer edge.
std::vector<Instance> WorldRenderer::Impl::scatter_bushes(const engine::TerrainCollider& t, glm::vec3 lo,
                                                          glm::vec3 hi) {
    std::vector<Instance> out;
    constexpr float kCell = 18;
    for (float x = lo.x + kCell; x < hi.x - kCell; x += kCell)
        for (float z = lo.z + kCell; z < hi.z - kCell; z += kCell) {
            const uint32_t h =
                static_cast<uint32_t>(std::lround(x)) * 73856093u ^ static_cast<uint32_t>(std::lround(z)) * 19349663u;
            if (h % 3 != 0) continue;
            const float u = static_cast<float>((h >> 8) % 1000) / 1000.0f,
                        w = static_cast<float>((h >> 18) % 1000) / 1000.0f;
            glm::vec3 at(x + (u - 0.5f) * kCell * 0.8f, 0, z + (w - 0.5f) * kCell * 0.8f);
            at.y = t.height_at(at) - 0.1f;
            const float size = 1.0f + 1.4f * u;
            const glm::mat4 m = glm::translate(glm::mat4(1), at) *
                                glm::rotate(glm::mat4(1), w * 6.28f, glm::vec3(0, 1, 0)) *
                                glm::scale(glm::mat4(1), glm::vec3(size * 1.3f, size, size * 1.3f));
            out.push_back({m, glm::vec4(0.24f + 0.08f * w, 0.42f + 0.1f * u, 0.16f, 1)});
        }
    return out;
}

// A soft dark patch under every animal and person: a sun overhead's shadow, cheaply;
// none within the reach of the sun's shadow map round `mapped` when there is one.
void WorldRenderer::Impl::add_shadows(WorldList& l, const glm::vec3* mapped) {
    for (const PosedDraw& d : l.posed) {
        const glm::vec3 at(d.instance.model[3]);
        if (mapped && glm::distance(glm::vec2(at.x, at.z), glm::vec2(mapped->x, mapped->z)) < kShadowReach * 0.8f)
            continue;
        const float wide = glm::length(glm::vec3(d.instance.model * d.parts[PartBody][0]));
        const float deep = glm::length(glm::vec3(d.instance.model * d.parts[PartBody][2]));
        glm::mat4 m = glm::translate(glm::mat4(1), at + glm::vec3(0, 0.03f, 0)) *
                      glm::mat4_cast(glm::quat_cast(glm::mat3(d.instance.model))) *
                      glm::scale(glm::mat4(1), glm::vec3(wide * 1.1f, 0.02f, deep * 0.9f)) *
                      glm::translate(glm::mat4(1), glm::vec3(0, -0.5f, 0));
        l.puffs.push_back({m, glm::vec4(0.05f, 0.08f, 0.03f, 0.35f)});
    }
}

// Grass tufts round the eye on the high setting, shrinking away towards their edge.
void WorldRenderer::Impl::add_grass(WorldList& l, glm::vec3 eye, float reach) {
    constexpr float kCell = 1.6f;
    std::vector<Instance>& grass = l.rigid["grass"];
    const engine::TerrainCollider* ground = l.terrains.empty() ? nullptr : l.terrains.front();
    if (!ground) return;
    const int n = static_cast<int>(reach / kCell);
    const int cx = static_cast<int>(std::floor(eye.x / kCell)), cz = static_cast<int>(std::floor(eye.z / kCell));
    for (int i = -n; i <= n; ++i)
        for (int k = -n; k <= n; ++k) {
            const int gx = cx + i, gz = cz + k;
            const uint32_t h = static_cast<uint32_t>(gx) * 73856093u ^ static_cast<uint32_t>(gz) * 19349663u;
            const float u = static_cast<float>((h >> 4) % 1000) / 1000.0f,
                        w = static_cast<float>((h >> 14) % 1000) / 1000.0f;
            glm::vec3 at((static_cast<float>(gx) + u) * kCell, 0, (static_cast<float>(gz) + w) * kCell);
            const float d = glm::length(glm::vec2(at.x - eye.x, at.z - eye.z));
            if (d > reach) continue;
            at.y = ground->height_at(at);
            const float s = (0.25f + 0.25f * u) * std::min(1.0f, (reach - d) / 6.0f);
            const bool flower = h % 23 == 0;
            grass.push_back(
                {glm::translate(glm::mat4(1), at) * glm::rotate(glm::mat4(1), u * 6.28f, glm::vec3(0, 1, 0)) *
                     glm::scale(glm::mat4(1), glm::vec3(s)),
                 flower ? glm::vec4(0.95f, 0.85f, 0.3f, 1) : glm::vec4(0.36f + 0.1f * w, 0.55f + 0.1f * u, 0.2f, 1)});
        }
}

void WorldRenderer::Impl::add_bushes(glm::vec3 eye) {
    std::vector<Instance>& bushes = list.rigid["bush"];
    for (const auto& [t, tm] : terrains)
        for (const Instance& b : tm.bushes)
            if (glm::distance(glm::vec2(b.model[3].x, b.model[3].z), glm::vec2(eye.x, eye.z)) < kBushReach)
                bushes.push_back(b);
}

}  // namespace display
