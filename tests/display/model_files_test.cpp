#include "display/model_files.h"

#include "engine/log/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path kModels = fs::path(HUNT_ASSETS) / "models";

// What the game draws from files: the species, both kinds of people, the nine guns, the
// hands and the scenery.
const char* const kShipped[] = {
    "deer",
    "fox",
    "wolf",
    "cheetah",
    "hippo",
    "gorilla",
    "bear",
    "poacher",
    "ranger",
    "gun_sniper",
    "gun_sniper2",
    "gun_accuracyl96",
    "gun_sniperbarrett",
    "gun_ak47",
    "gun_m4",
    "gun_mp5",
    "gun_shotgun",
    "gun_m1911",
    "hands",
    "tree",
    "tree_broadleaf",
    "tree_acacia",
    "rock",
    "bush",
};

TEST(ModelFiles, EveryShippedModelReadsWithItsPartsAndFitsTheUnitBoxLikeTheGeneratedMesh) {
    std::set<std::string> on_disk;
    for (const auto& e : fs::directory_iterator(kModels)) on_disk.insert(e.path().stem().string());
    display::set_model_folder(kModels);
    for (const char* name : kShipped) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(on_disk.erase(name));
        display::MeshData mesh;
        display::RigLayout rig;
        std::string error;
        const display::Rig kind = display::model_kind(name);
        ASSERT_TRUE(display::read_model_file(kModels / (std::string(name) + ".gltf"), kind, mesh, rig, error)) << error;
        EXPECT_EQ(rig.rig, kind);
        ASSERT_TRUE(display::has_model_file(name));
        mesh = display::model_mesh(name);
        rig = display::model_rig(name);
        ASSERT_FALSE(mesh.vertices.empty());
        EXPECT_EQ(mesh.vertices.size() % 3, 0u);
        EXPECT_LT(mesh.vertices.size() / 3, 6000u);  // a phone draws dozens of these
        std::set<int> parts;
        for (const display::MeshVertex& v : mesh.vertices) {
            parts.insert(static_cast<int>(v.part));
            EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-3f);
        }
        if (std::string(name) == "hands") continue;  // drawn at its own size, held by the gun
        EXPECT_NEAR(std::max(-mesh.min.x, mesh.max.x), 0.5f, 1e-4f);
        EXPECT_NEAR(std::max(-mesh.min.z, mesh.max.z), 0.5f, 1e-4f);
        EXPECT_NEAR(mesh.max.y, 1.0f, 1e-4f);
        // Feet may sink a hair into the ground; a rock is half buried on purpose.
        if (std::string(name) != "rock") {
            EXPECT_GE(mesh.min.y, -0.02f);
        }
        if (kind == display::Rig::None) {
            EXPECT_EQ(parts, std::set<int>{display::PartBody});
            continue;
        }
        // Every limb has a shape of its own, and turns about a joint inside the body's box.
        for (int p : {display::PartBody, display::PartHead, display::PartLegFrontLeft, display::PartLegFrontRight,
                      display::PartLegBackLeft, display::PartLegBackRight}) {
            EXPECT_TRUE(parts.count(p)) << "part " << p;
            EXPECT_LE(std::abs(rig.pivot[p].x), 0.5f);
            EXPECT_GT(rig.pivot[p].y, 0.0f);
            EXPECT_LE(rig.pivot[p].y, 1.0f);
        }
        EXPECT_GT(rig.leg_length, 0.2f);
        EXPECT_LT(rig.leg_length, 0.95f);
    }
    EXPECT_TRUE(on_disk.empty()) << "a model file no test checks: " << *on_disk.begin();
}

// The marker a refused model is drawn as: the generated one, in its loud colour.
bool is_marker(const display::MeshData& m) {
    const display::MeshData marker = display::generate_mesh("marker");
    return m.vertices.size() == marker.vertices.size() && m.vertices.front().color == marker.vertices.front().color;
}

// How many log lines since the capture was cleared contain `text`.
int logged(const std::string& text) {
    int n = 0;
    for (const engine::log::Line& line : engine::log::captured()) n += line.text.find(text) != std::string::npos;
    return n;
}

TEST(ModelFiles, AMissingOrBrokenFileIsRefusedWithItsReasonAndTheMarkerIsDrawnInItsPlace) {
    engine::log::set_terminal(false);
    const fs::path dir = fs::temp_directory_path() / "hunt_model_files";
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto write = [&](const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; };
    // A deer without its head, a fox whose accessor reaches past its buffer, a wolf that is
    // not JSON, a rock of no triangles; no bear at all.
    write("deer.gltf", R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"name":"body"}]})");
    write("fox.gltf", R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],
        "nodes":[{"name":"body","mesh":0}],"meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],
        "accessors":[{"bufferView":0,"componentType":5126,"count":30,"type":"VEC3","min":[0,0,0],"max":[1,1,1]}],
        "bufferViews":[{"buffer":0,"byteLength":36}],
        "buffers":[{"byteLength":36,"uri":"data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA"}]})");
    write("wolf.gltf", "{ not json");
    write("rock.gltf", R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"name":"body"}]})");
    const std::pair<const char*, const char*> cases[] = {
        {"deer", "no node named \"head\""},
        {"fox", "an accessor reaches past the end of its buffer"},
        {"rock", "no triangles"},
    };
    for (const auto& [name, reason] : cases) {
        display::MeshData mesh;
        display::RigLayout rig;
        std::string error;
        EXPECT_FALSE(
            display::read_model_file(dir / (std::string(name) + ".gltf"), display::model_kind(name), mesh, rig, error));
        EXPECT_EQ(error, reason) << name;
    }
    engine::log::clear_capture();
    display::set_model_folder(dir);
    for (const char* name : {"deer", "fox", "wolf", "rock", "bear"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(display::has_model_file(name));
        EXPECT_TRUE(is_marker(display::model_mesh(name)));
        EXPECT_TRUE(is_marker(display::model_mesh(name)));
        EXPECT_EQ(display::model_rig(name).rig, display::Rig::None) << "a marker stands still";
        EXPECT_EQ(logged("model file " + (dir / (std::string(name) + ".gltf")).string() + ": "), 1)
            << "told once, with the file";
    }
    EXPECT_TRUE(engine::log::was_logged("model file " + (dir / "deer.gltf").string() +
                                        ": no node named \"head\"; a marker is drawn in its place"));
    EXPECT_TRUE(engine::log::was_logged("model file " + (dir / "bear.gltf").string() +
                                        ": no such file; a marker is drawn in its place"));
    // A plain shape without a file of its own is still generated, and nobody is told.
    EXPECT_EQ(display::model_mesh("post").vertices.size(), display::generate_mesh("post").vertices.size());
    EXPECT_EQ(logged("post"), 0);
    // Without a model folder every model is a marker.
    display::set_model_folder({});
    EXPECT_TRUE(is_marker(display::model_mesh("gun_ak47")));
    EXPECT_TRUE(engine::log::was_logged("model file gun_ak47.gltf: no model folder; a marker is drawn in its place"));
    fs::remove_all(dir);
}

}  // namespace

namespace {

// The far copies of the shipped models: much fewer faces, yet every part there with much of
// its height (a leg must not vanish into the body), inside the model's box, faces lit the
// side they face.
TEST(ModelFiles, TheCoarserCopiesOfTheShippedModelsKeepEveryPartWithFarFewerFaces) {
    display::set_model_folder(kModels);
    for (const char* name :
         {"bear", "cheetah", "deer", "gorilla", "poacher", "tree_broadleaf", "tree_acacia", "rock"}) {
        SCOPED_TRACE(name);
        const display::MeshData full = display::model_mesh(name);
        std::size_t finer_faces = full.vertices.size() / 3;
        for (const int cells : {4, 2}) {
            SCOPED_TRACE(cells);
            const display::MeshData coarse = display::coarser_mesh(full, cells);
            ASSERT_EQ(coarse.vertices.size() % 3, 0u);
            EXPECT_GT(coarse.vertices.size(), 0u);
            EXPECT_LT(coarse.vertices.size() / 3, finer_faces);
            finer_faces = coarse.vertices.size() / 3;
            auto heights = [](const display::MeshData& m) {
                std::map<int, std::pair<float, float>> h;
                for (const display::MeshVertex& v : m.vertices) {
                    auto [it, added] = h.emplace(static_cast<int>(v.part), std::pair{v.position.y, v.position.y});
                    it->second.first = std::min(it->second.first, v.position.y);
                    it->second.second = std::max(it->second.second, v.position.y);
                }
                return h;
            };
            const auto was = heights(full), now = heights(coarse);
            for (const auto& [part, range] : was) {
                ASSERT_TRUE(now.count(part)) << "part " << part;
                EXPECT_GE(now.at(part).second - now.at(part).first, (range.second - range.first) * 0.4f)
                    << "part " << part;
            }
            for (std::size_t i = 0; i < coarse.vertices.size(); i += 3) {
                const display::MeshVertex* v = &coarse.vertices[i];
                EXPECT_NEAR(glm::length(v->normal), 1.0f, 1e-3f);
                EXPECT_GE(glm::dot(glm::cross(v[1].position - v[0].position, v[2].position - v[0].position), v->normal),
                          0.0f);
                for (int k = 0; k < 3; ++k) {
                    EXPECT_TRUE(glm::all(glm::greaterThanEqual(v[k].position, full.min - 1e-4f)));
                    EXPECT_TRUE(glm::all(glm::lessThanEqual(v[k].position, full.max + 1e-4f)));
                }
            }
        }
    }
}

}  // namespace
