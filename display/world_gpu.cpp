// The world renderer's meshes on the GPU, uploaded as they are first drawn and at their
// levels of detail, and the frame's one buffer of instances they are drawn from.
#include "display/model_files.h"
#include "display/world_renderer_impl.h"

#include <algorithm>

namespace display {

// Turns mesh data into vertex arrays kept by name, and draws them from ranges of one shared
// instance list. A frame's instances are appended to a CPU vector, whose start indices the callers
// keep, then copied to the GPU in one go; each draw points the mesh's per-instance attributes at
// its range. The copy has to come after the last append and before the draws that read it.
void WorldRenderer::Impl::release(GpuMesh& m) {
    if (m.vbo) glDeleteBuffers(1, &m.vbo);
    if (m.skin_vbo) glDeleteBuffers(1, &m.skin_vbo);
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
    // Zeroed handles make a second release of the same mesh do nothing.
    m = {};
}

GpuMesh WorldRenderer::Impl::upload(const MeshData& data) {
    GpuMesh m;
    m.count = static_cast<GLsizei>(data.vertices.size());
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (const MeshVertex& v : data.vertices) lo = glm::min(lo, v.position), hi = glm::max(hi, v.position);
    // An empty mesh skips this, as the untouched bounds would give an extent of about -2e30.
    if (m.count > 0) m.extent = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(MeshVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, part)));
    // Locations 4 to 8 advance once per instance, not per vertex. Their pointers are left to
    // bind_instances, since the range changes from draw to draw.
    for (GLuint a = 4; a <= 8; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    // Weights are used only when there is one entry per vertex; otherwise locations 9 and 10 stay
    // disabled and skin_vbo stays unset.
    if (!data.skin.empty() && data.skin.size() == data.vertices.size()) {
        glGenBuffers(1, &m.skin_vbo);
        glBindBuffer(GL_ARRAY_BUFFER, m.skin_vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.skin.size() * sizeof(SkinWeights)), data.skin.data(),
                     GL_STATIC_DRAW);
        const GLsizei skin_stride = sizeof(SkinWeights);
        glEnableVertexAttribArray(9);
        // Unnormalised, so joint 3 reaches the shader as 3.0 and not as 3/255.
        glVertexAttribPointer(9, 4, GL_UNSIGNED_BYTE, GL_FALSE, skin_stride,
                              reinterpret_cast<void*>(offsetof(SkinWeights, joints)));
        glEnableVertexAttribArray(10);
        glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, skin_stride,
                              reinterpret_cast<void*>(offsetof(SkinWeights, weights)));
    }
    glBindVertexArray(0);
    return m;
}

GpuMesh& WorldRenderer::Impl::mesh(const std::string& name) {
    auto it = meshes.find(name);
    if (it != meshes.end()) return it->second;
    return meshes.emplace(name, upload(model_mesh(name))).first->second;
}

// The mesh for `name` at a level of detail: 0 as it is, then coarser (see kDetailCells).
GpuMesh& WorldRenderer::Impl::mesh(const std::string& name, int detail) {
    if (detail <= 0) return mesh(name);
    // Levels share the map with the full meshes: "deer" at level 2 is kept as "deer#2".
    const std::string key = name + "#" + std::to_string(detail);
    auto it = meshes.find(key);
    if (it != meshes.end()) return it->second;
    MeshData coarse = coarser_mesh(model_mesh(name), kDetailCells[detail]);
    // Without weights, upload makes no skin buffer for the levels past kSkinnedDetail.
    if (detail > kSkinnedDetail) coarse.skin.clear();
    return meshes.emplace(key, upload(coarse)).first->second;
}

// How much detail an object `model` places needs: a software rasteriser pays for every
// triangle, and an animal 100 m off stands a few pixels tall.
int WorldRenderer::Impl::detail_for(const glm::mat4& model, const ViewSetup& v, float pixels_per_radian) const {
    return detail_of(screen_pixels(model, v, pixels_per_radian));
}

// Takes the longest axis of the model matrix as the size and size over distance as the angle it
// fills. At 1000 pixels per radian, a 2 m object 50 m away gives 40 pixels.
float WorldRenderer::Impl::screen_pixels(const glm::mat4& model, const ViewSetup& v, float pixels_per_radian) {
    const float size = std::max(
        {glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])), glm::length(glm::vec3(model[2]))});
    // The floor keeps the division finite when the eye is at the object's origin.
    const float distance = std::max(glm::distance(glm::vec3(model[3]), v.eye), 0.01f);
    return size / distance * pixels_per_radian;
}

// Comparisons are strict, so a size equal to a threshold gets the coarser level. light_middle
// matters only to the software rasteriser.
int WorldRenderer::Impl::detail_of(float pixels, bool light_middle) const {
    if (software) {
        const float middle = light_middle ? kMidDetailPixels : kSoftwareMidDetailPixels;
        return pixels > kSoftwareFullDetailPixels ? 0 : pixels > middle ? 1 : 2;
    }
    return pixels > kFullDetailPixels ? 0 : pixels > kMidDetailPixels ? 1 : 2;
}

// Points a mesh's instance attributes at `first` in the frame's instance buffer.
void WorldRenderer::Impl::bind_instances(const GpuMesh& m, std::size_t first) {
    glBindVertexArray(m.vao);
    // glVertexAttribPointer records the buffer bound at the time of the call, so this bind must
    // come first.
    glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
    const GLsizei stride = sizeof(Instance);
    const std::size_t base = first * sizeof(Instance);
    // A matrix fills four locations, one per 16-byte column: column 2 goes to location 6, 32 bytes
    // into the model.
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offsetof(Instance, model) + c * sizeof(glm::vec4)));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(Instance, color)));
}

// Reads the CPU copy of the instances; end is exclusive, so an empty range gives false.
bool WorldRenderer::Impl::any_mirrored(std::size_t first, std::size_t end) const {
    for (std::size_t k = first; k < end; ++k)
        if (mirrors(instances[k].model)) return true;
    return false;
}

void WorldRenderer::Impl::cull_back_faces(bool on) {
    // The flag stands in for the GL state, so culling switched elsewhere without it would make
    // this return too early.
    if (on == culling) return;
    culling = on;
    if (on) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
    } else {
        glDisable(GL_CULL_FACE);
    }
}

void WorldRenderer::Impl::draw_instances(const GpuMesh& m, std::size_t first, std::size_t count) {
    if (count == 0 || m.count == 0) return;
    bind_instances(m, first);
    glDrawArraysInstanced(GL_TRIANGLES, 0, m.count, static_cast<GLsizei>(count));
    ++stats.draw_calls;
    // A 36-vertex mesh drawn 10 times adds 12 * 10 = 120 triangles.
    stats.triangles += static_cast<long>(m.count / 3) * static_cast<long>(count);
}

// Returns where the batch starts: with 10 instances already held, adding 3 returns 10 and fills 10
// to 12.
std::size_t WorldRenderer::Impl::add_instances(const std::vector<Instance>& v) {
    std::size_t first = instances.size();
    instances.insert(instances.end(), v.begin(), v.end());
    return first;
}

void WorldRenderer::Impl::upload_instances() {
    glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
    const std::size_t bytes = instances.size() * sizeof(Instance);
    if (bytes > instance_capacity) {
        // Doubling spares a reallocation for each small growth: outgrown by 100 instances, the
        // buffer gets room for 200, and never for fewer than 64.
        instance_capacity = std::max<std::size_t>(bytes * 2, 64 * sizeof(Instance));
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instance_capacity), nullptr, GL_DYNAMIC_DRAW);
    }
    // The whole list is written from offset 0, because reallocating with null data leaves the old
    // contents undefined.
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances.data());
}

}  // namespace display
