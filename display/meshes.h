// Meshes generated in code for the window front end: the plain shapes a Model can name that
// have no model file ("box", "sphere", "capsule", "post", the high setting's "grass"), the
// "marker" drawn for a model whose file cannot be read, and the terrain, sky, hills and
// clouds. The animals, people, guns, trees, rocks and bushes are model files (see
// model_files.h). Every mesh is a flat-shaded triangle list (three vertices a face) that
// fills the unit box x, z in [-0.5, 0.5] and y in [0, 1] (it stands on its origin, head or
// muzzle towards +z), so a Model's `size` is the object's extent in metres. No GL here:
// the renderer uploads what these functions return.
#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {
class TerrainCollider;
}

namespace display {

struct MeshVertex {
    glm::vec3 position{0};
    glm::vec3 normal{0, 1, 0};
    glm::vec4 color{1};  // rgb, and in a how much the Model's colour tints it (0: fixed colour)
    float part = 0;      // the jointed part it moves with (see Rig), 0 for rigid meshes
};

// A run of a mesh's vertices that lies in one part of space, for culling by parts.
struct MeshChunk {
    std::size_t first = 0, count = 0;  // vertices
    glm::vec3 min{0}, max{0};
};

// The joints of a skeleton a skinned mesh's vertex follows, and how much each (the weights
// add up to 1; unused slots weigh 0).
struct SkinWeights {
    std::uint8_t joints[4] = {0, 0, 0, 0};
    glm::vec4 weights{1, 0, 0, 0};
};

struct MeshData {
    std::vector<MeshVertex> vertices;  // three a triangle
    glm::vec3 min{0}, max{0};          // bounds of the positions
    std::vector<MeshChunk> chunks;     // the terrain's squares; empty for other meshes
    std::vector<SkinWeights> skin;     // one per vertex for a skinned mesh; empty for others
};

// How a mesh is jointed: which procedural poses can move its parts.
enum class Rig { None, Quadruped, Biped };

// The parts of a jointed mesh; a vertex's `part` is one of these.
enum Part : int {
    PartBody = 0,
    PartHead = 1,
    PartLegFrontLeft = 2,
    PartLegFrontRight = 3,
    PartLegBackLeft = 4,
    PartLegBackRight = 5,
    PartTail = 6,
    PartGun = 7,
    PartCount = 8
};
// The biped's limbs reuse the leg slots: front = arms, back = legs.
inline constexpr int PartArmLeft = PartLegFrontLeft;
inline constexpr int PartArmRight = PartLegFrontRight;
inline constexpr int PartLegLeft = PartLegBackLeft;
inline constexpr int PartLegRight = PartLegBackRight;

// Where a jointed mesh's parts turn, in the unit box: shoulders and hips at the top of the
// limbs, the neck where the head joins, the tail root.
struct RigLayout {
    Rig rig = Rig::None;
    glm::vec3 pivot[PartCount]{};
    float leg_length = 0;  // unit-box height of the limbs, for how far a stride reaches
};

// The generated mesh of that name; any other name is a box.
MeshData generate_mesh(std::string_view name);
// True for the names generate_mesh builds as themselves rather than as a box.
bool is_known_mesh(std::string_view name);

// Stretches a mesh (and its joints) to fill the unit box the way generated meshes do: x and
// z out to +-0.5 about the origin, the lowest point (if above 0) down to 0 and the top at 1.
// Returns the stretch as a matrix from the mesh's space before to the unit box.
glm::mat4 fit_unit_box(MeshData& mesh, RigLayout& rig);

// Daylight that a static mesh can have worked into its colours once, instead of every frame.
struct Sunlight {
    glm::vec3 direction{0, 1, 0};  // towards the sun, unit length
    glm::vec3 color{1};
    glm::vec3 sky_ambient{0.4f};     // light from above
    glm::vec3 ground_ambient{0.2f};  // light bounced up from the ground
};

// Lights each vertex's colour by its normal; the colours stop taking a Model's tint.
void bake_lighting(MeshData& mesh, const Sunlight& light);

// A sky dome of radius 1 about the origin, its gradient from `horizon` up to `zenith`
// and the glow round the sun in its vertex colours; it reaches a little below the horizon.
MeshData sky_dome_mesh(glm::vec3 zenith, glm::vec3 horizon, const Sunlight& light);

// Hills beyond the ground's edge, so the world does not end at its boundary: two rings
// about `centre` (world x, z) from `inner` metres out, a green one and a hazy blue range
// behind it, rising from below `ground_y`, lit by `light`. World space.
MeshData horizon_mesh(glm::vec2 centre, float inner, float ground_y, const Sunlight& light);

// Clouds: flat clusters of puffs in a ring about the origin, hundreds of metres out and up,
// white on top and greyer underneath; drawn about the eye like the sky.
MeshData cloud_mesh(const Sunlight& light);

// The ground of a terrain collider in world space, on the collider's own triangles (the
// same cell split the physics and height_at use), coloured by height and slope, its
// vertices ordered in squares of `chunk_cells` cells a side so a view can skip squares.
// With `coarse` above 1 each face spans that many cells a side (on the same corners), for
// squares far from the eye.
MeshData terrain_mesh(const engine::TerrainCollider& terrain, int chunk_cells = 16, int coarse = 1);

}  // namespace display

namespace display {

// A coarser copy of a mesh for drawing it far off or small: the vertices of each part and
// colour are merged into a grid of `cells` a side over that group's own bounds (so a thin
// leg or a trunk keeps its own few cells instead of vanishing into the body's), faces that
// collapse are dropped, and each face seen twice is kept once. Parts, colours and the
// faces' outward sides are kept; the bounds stay those of `mesh`. A skinned mesh's copy is
// skinned too, each merged vertex following one joint: the strongest of the first vertex
// merged into it.
MeshData coarser_mesh(const MeshData& mesh, int cells);

}  // namespace display
