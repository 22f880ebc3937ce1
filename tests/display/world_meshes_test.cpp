/*
 * Checks the geometry the display draws, from mesh data alone, with no window or GPU. Generated
 * shapes and species models are tested as triangle lists, the ground mesh is compared with the
 * collider that gives walkers their height, and rigs are posed to see where the part matrices
 * carry chosen points. Tests that need models first point the global model folder at the assets
 * and reset it to an empty path afterwards, so that later tests do not inherit it.
 */
#include "display/meshes.h"
#include "display/model_files.h"
#include "display/world_pose.h"
#include "engine/physics/colliders.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_loader.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <filesystem>
#include <set>
#include <string>
#include <utility>

namespace {

const std::filesystem::path kModels = std::filesystem::path(HUNT_ASSETS) / "models";

// The closed shapes generated in code (grass is open blades).
const char* const kNames[] = {"box", "sphere", "capsule", "post", "marker"};
const char* const kSpecies[] = {"deer", "fox", "hippo", "wolf", "bear", "gorilla", "cheetah"};

// The w of 1 lets the matrix's translation act on the point; a direction would need w 0, as
// body_up uses below.
glm::vec3 apply(const glm::mat4& m, glm::vec3 p) { return glm::vec3(m * glm::vec4(p, 1)); }

TEST(Meshes, EveryNamedMeshIsAClosedFlatShadedListInsideItsUnitBox) {
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(display::is_known_mesh(name));
        display::MeshData m = display::generate_mesh(name);
        ASSERT_FALSE(m.vertices.empty());
        // Must hold before the face loop, which reads k + 1 and k + 2 without a bounds check.
        ASSERT_EQ(m.vertices.size() % 3, 0u);
        // The unit box, with a little room for what sinks into the ground (rocks, hooves).
        EXPECT_GE(m.min.x, -0.5f - 1e-4f);
        EXPECT_LE(m.max.x, 0.5f + 1e-4f);
        EXPECT_GE(m.min.z, -0.5f - 1e-4f);
        EXPECT_LE(m.max.z, 0.5f + 1e-4f);
        EXPECT_GE(m.min.y, -0.2f);
        EXPECT_LE(m.max.y, 1.0f + 1e-4f);
        // Height counts from the ground up, so what is sunk does not help: a mesh from -0.2 to 0.7
        // spans 0.9 but counts as 0.7 and fails.
        EXPECT_GT(m.max.y - std::max(m.min.y, 0.0f), 0.8f) << "a mesh fills the height its size gives";
        for (std::size_t k = 0; k < m.vertices.size(); k += 3) {
            const display::MeshVertex &a = m.vertices[k], &b = m.vertices[k + 1], &c = m.vertices[k + 2];
            // The stored normal is the face's own, wound the same way (front faces agree).
            glm::vec3 n = glm::normalize(glm::cross(b.position - a.position, c.position - a.position));
            ASSERT_NEAR(glm::length(a.normal), 1, 1e-4f);
            // A dot above 0.999 allows about 2.5 degrees between the stored and the computed
            // normal. Reversed winding gives about -1, and a face without area gives NaN, so both
            // fail.
            ASSERT_GT(glm::dot(n, a.normal), 0.999f) << "face " << k / 3;
            ASSERT_EQ(a.normal, b.normal);
            ASSERT_EQ(a.part, c.part) << "a face moves with one part";
            // The part is used as an index into the matrices that pose_parts fills, so it has to
            // stay within 0 to PartCount - 1.
            ASSERT_GE(a.part, 0);
            ASSERT_LT(a.part, display::PartCount);
        }
    }
}

TEST(Meshes, AnUnknownNameIsDrawnAsTheBoxAndTheModelsAreNotGenerated) {
    EXPECT_FALSE(display::is_known_mesh("unicorn"));
    EXPECT_EQ(display::generate_mesh("unicorn").vertices.size(), display::generate_mesh("box").vertices.size());
    for (const char* name : {"deer", "poacher", "tree", "rifle"}) {
        EXPECT_FALSE(display::is_known_mesh(name)) << name;
        EXPECT_TRUE(display::is_model_name(name)) << name;
    }
    EXPECT_FALSE(display::is_model_name("unicorn"));
    EXPECT_EQ(display::model_kind("unicorn"), display::Rig::None);
}

TEST(Meshes, EachSpeciesHasAModelOfItsOwnWithHeadLegsAndBody) {
    display::set_model_folder(kModels);
    // Vertex count and exact height together stand for a species' look; a repeat of the pair makes
    // insert return false. Differing in either one is enough.
    std::set<std::pair<std::size_t, float>> seen;
    for (const char* name : kSpecies) {
        SCOPED_TRACE(name);
        display::MeshData m = display::model_mesh(name);
        EXPECT_EQ(display::model_rig(name).rig, display::Rig::Quadruped);
        std::set<int> parts;
        // Collects each part that owns at least one vertex, so a limb missing from the model, or
        // merged into the body, shows up below.
        for (const display::MeshVertex& v : m.vertices) parts.insert(static_cast<int>(v.part));
        for (int p : {display::PartBody, display::PartHead, display::PartLegFrontLeft, display::PartLegFrontRight,
                      display::PartLegBackLeft, display::PartLegBackRight})
            EXPECT_TRUE(parts.count(p)) << "part " << p;
        EXPECT_TRUE(seen.insert({m.vertices.size(), m.max.y - m.min.y}).second) << "looks like another species";
    }
    EXPECT_EQ(display::model_rig("poacher").rig, display::Rig::Biped);
    // The checks above are EXPECTs, which carry on after a failure, so this reset is still
    // reached; a failed ASSERT would return before it.
    display::set_model_folder({});
}

TEST(Meshes, TheGroundMeshLiesOnTheColliderItWasBuiltFrom) {
    engine::Engine e;
    // The shift and the 30 degree turn matter: with an identity transform, a mix-up of local and
    // world positions would go unnoticed.
    auto r = e.loader().load_text(R"({"objects": [
        {"id": "t", "name": "Terrain", "position": [-20, 1, -30], "rotation": [0, 30, 0],
         "components": [{"type": "TerrainCollider", "fields": {"size": [40, 12, 60], "resolution": 17, "seed": 5, "hill_scale": 10}}]}
    ]})",
                                  "T", "t.json");
    ASSERT_NE(r.scene, nullptr) << r.error;
    e.load_scene(std::move(r.scene));
    e.frame(1 / 60.f);
    auto* terrain = e.scene().find("Terrain")->get_component<engine::TerrainCollider>();
    display::MeshData m = display::terrain_mesh(*terrain, 5);
    // A resolution of 17 points a side gives 16 cells, each of two triangles. In squares of 5
    // cells a side splits into 5, 5, 5 and 1, hence 4 x 4 = 16 chunks.
    ASSERT_EQ(m.vertices.size(), 16u * 16u * 2u * 3u);
    // Squares of 5 cells (the last ones narrower) cover the ground once, in order, inside their bounds.
    ASSERT_EQ(m.chunks.size(), 16u);
    // Each chunk must start where the last one ended, and the final sum must equal the vertex
    // count; together these leave no vertex out and none drawn twice.
    std::size_t next = 0;
    for (const display::MeshChunk& c : m.chunks) {
        ASSERT_EQ(c.first, next);
        next += c.count;
        for (std::size_t v = c.first; v < c.first + c.count; ++v) {
            ASSERT_TRUE(glm::all(glm::greaterThanEqual(m.vertices[v].position, c.min)));
            ASSERT_TRUE(glm::all(glm::lessThanEqual(m.vertices[v].position, c.max)));
        }
    }
    EXPECT_EQ(next, m.vertices.size());
    for (std::size_t k = 0; k < m.vertices.size(); k += 3) {
        // The centre is tested rather than the corners because a cell split along its other
        // diagonal would share the same corners yet differ in height between them.
        glm::vec3 centre = (m.vertices[k].position + m.vertices[k + 1].position + m.vertices[k + 2].position) / 3.0f;
        // Inside every triangle the drawn ground is where walkers and bullets meet it.
        ASSERT_NEAR(centre.y, terrain->height_at(centre), 1e-3f) << "face " << k / 3;
        ASSERT_GT(m.vertices[k].normal.y, 0) << "the ground faces up";
    }

    // The coarse ground for far squares: the same squares, fewer faces, every corner on the
    // collider, and skirts hanging below the squares' edges (never above the ground).
    const display::MeshData full = display::terrain_mesh(*terrain, 8);
    const display::MeshData far = display::terrain_mesh(*terrain, 8, 4);
    ASSERT_EQ(far.chunks.size(), full.chunks.size());
    EXPECT_LT(far.vertices.size(), full.vertices.size() / 4);
    // Index k must name the same square in both lists. Heights are not compared, since skirts and
    // skipped points change the vertical bounds.
    for (std::size_t k = 0; k < far.chunks.size(); ++k) {
        EXPECT_NEAR(far.chunks[k].min.x, full.chunks[k].min.x, 1e-3f);
        EXPECT_NEAR(far.chunks[k].max.z, full.chunks[k].max.z, 1e-3f);
    }
    // Only an upper bound is possible here, as skirt vertices lie below the ground on purpose.
    for (const display::MeshVertex& v : far.vertices)
        ASSERT_LE(v.position.y, terrain->height_at(v.position) + 1e-3f) << "a coarse corner above the ground";
}

// Where a part takes a point of the unit-box mesh, in the object's metres.
glm::vec3 moved(const display::PartMatrices& parts, int part, glm::vec3 p) { return apply(parts[part], p); }

TEST(Poses, LegsStayOnTheirHipsAndStepInDiagonalPairs) {
    display::set_model_folder(kModels);
    // The layout is held by value, so the folder can be reset before the rig is posed.
    const display::RigLayout rig = display::model_rig("wolf");
    display::set_model_folder({});
    const glm::vec3 size{0.4f, 0.8f, 1.3f};
    display::PartMatrices parts;
    engine::Pose walk;
    // Both ends of the blend are the same clip at the same phase, so the blend weight cannot
    // affect the result.
    walk.kind = walk.from_kind = engine::PoseKind::Walk;
    walk.phase = walk.from_phase = 0.25f;  // a stride at its longest
    display::pose_parts(rig, size, walk, parts);
    const glm::vec3 foot{0, -1, 0};  // far below each hip, to read the swing
    // Subtracting the hip's own z cancels any movement of the whole body and leaves just the leg's
    // turn.
    auto swing = [&](int leg) {
        return moved(parts, leg, rig.pivot[leg] + foot).z - moved(parts, leg, rig.pivot[leg]).z;
    };
    // Relies on the four leg parts being consecutive, from front left to back right. Leg and body
    // matrices must carry the hip to the same point, or the joint would open.
    for (int leg = display::PartLegFrontLeft; leg <= display::PartLegBackRight; ++leg)
        EXPECT_NEAR(glm::distance(moved(parts, leg, rig.pivot[leg]), moved(parts, display::PartBody, rig.pivot[leg])),
                    0, 1e-4f)
            << "leg " << leg << " turns about its hip";
    EXPECT_NEAR(swing(display::PartLegFrontLeft), swing(display::PartLegBackRight), 1e-4f);
    EXPECT_NEAR(swing(display::PartLegFrontRight), swing(display::PartLegBackLeft), 1e-4f);
    // Opposite swings have a negative product, such as 0.1 and -0.1 giving -0.01; two legs
    // standing still give 0 and fail as well.
    EXPECT_LT(swing(display::PartLegFrontLeft) * swing(display::PartLegFrontRight), -1e-4f) << "front legs alternate";
}

TEST(Poses, KindsAndBlendsPlaceTheBodyAsTheClipSays) {
    display::set_model_folder(kModels);
    const display::RigLayout rig = display::model_rig("deer");
    display::set_model_folder({});
    const glm::vec3 size{0.5f, 1.6f, 1.5f};
    // With w 0 only direction is transformed, and normalizing removes the scale from size: y is 1
    // for an upright body and 0 for one on its side.
    auto body_up = [&](engine::Pose p) {
        display::PartMatrices parts;
        display::pose_parts(rig, size, p, parts);
        return glm::normalize(glm::vec3(parts[display::PartBody] * glm::vec4(0, 1, 0, 0)));
    };
    // The probe sits off the head's pivot because a point on the pivot would not move when the
    // head turns about it.
    auto head_height = [&](engine::Pose p) {
        display::PartMatrices parts;
        display::pose_parts(rig, size, p, parts);
        return moved(parts, display::PartHead, rig.pivot[display::PartHead] + glm::vec3(0, 0.1f, 0.15f)).y;
    };
    engine::Pose rest;
    engine::Pose dead;
    dead.kind = dead.from_kind = engine::PoseKind::Death;
    dead.phase = dead.from_phase = 1;
    // The target stays Death at phase 1, so the body would lie down if the blend were ignored; at
    // blend 0 only the idle start may show.
    engine::Pose dying_from_idle = dead;
    dying_from_idle.from_kind = engine::PoseKind::Idle;
    dying_from_idle.from_phase = 0;
    dying_from_idle.blend = 0;
    engine::Pose grazing;
    grazing.kind = grazing.from_kind = engine::PoseKind::Idle;
    grazing.phase = grazing.from_phase = 0.5f;

    EXPECT_NEAR(body_up(rest).y, 1, 1e-4f) << "standing";
    EXPECT_NEAR(body_up(dead).y, 0, 0.05f) << "a dead animal lies on its side";
    EXPECT_NEAR(body_up(dying_from_idle).y, 1, 1e-4f) << "blend 0 is the clip it comes from";
    EXPECT_LT(head_height(grazing), head_height(rest) - 0.05f) << "idle lowers the head to graze";
}

// The cases cover mixed case, a species before the word, a trailing digit, and a name with no
// known word, which falls back to Idle.
TEST(Poses, ClipNamesWithoutAKindAreReadByTheirWords) {
    const std::pair<const char*, engine::PoseKind> cases[] = {
        {"idle", engine::PoseKind::Idle},           {"Wolf_Walk", engine::PoseKind::Walk},
        {"deer_run", engine::PoseKind::Run},        {"bear_attack", engine::PoseKind::Bite},
        {"bite2", engine::PoseKind::Bite},          {"fox_death", engine::PoseKind::Death},
        {"Die", engine::PoseKind::Death},           {"shoot", engine::PoseKind::Shoot},
        {"reload_rifle", engine::PoseKind::Reload}, {"stretch", engine::PoseKind::Idle},
    };
    for (const auto& [name, kind] : cases) EXPECT_EQ(display::pose_kind_from_name(name), kind) << name;
}

}  // namespace
