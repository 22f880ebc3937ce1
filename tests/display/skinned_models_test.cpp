// The skinned animals and people of assets/models/: skeletons, weights and the clips the
// engine's animator plays, posed as the window draws them; and skins that are refused.
#include "display/model_files.h"
#include "display/world_pose.h"
#include "display/world_scene.h"
#include "engine/anim/animation.h"
#include "engine/log/log.h"
#include "tests/game/hunt_level.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kModels = fs::path(HUNT_ASSETS) / "models";

// The engine's clips by name, with their lengths (s).
std::map<std::string, float> engine_clips() {
    std::ifstream in(fs::path(HUNT_ASSETS) / "clips.json");
    const nlohmann::json j = nlohmann::json::parse(in);
    std::map<std::string, float> out;
    for (const auto& c : j.at("clips")) out[c.at("name").get<std::string>()] = c.at("length").get<float>();
    return out;
}

// Where a skinned mesh's vertices go in `pose`, in the object's space (metres).
std::vector<glm::vec3> skinned_positions(const display::MeshData& mesh, const display::Skeleton& sk, glm::vec3 size,
                                         const engine::Pose& pose) {
    display::JointPalette palette;
    display::pose_skin(sk, size, pose, palette);
    std::vector<glm::vec3> out;
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        glm::mat4 m(0);
        for (int k = 0; k < 4; ++k) m += palette[mesh.skin[i].joints[k]] * mesh.skin[i].weights[k];
        out.push_back(glm::vec3(m * glm::vec4(mesh.vertices[i].position, 1)));
    }
    return out;
}

engine::Pose playing(engine::PoseKind kind, float phase) {
    engine::Pose p;
    p.kind = kind;
    p.phase = phase;
    return p;
}

struct Shipped {
    const char* name;
    const char* clip_prefix;  // the animator's clips of this model are named PREFIX + kind
};

const Shipped kSkinned[] = {
    {"deer", "deer_"},       {"fox", "fox_"},   {"wolf", "wolf_"}, {"cheetah", "cheetah_"}, {"hippo", "hippo_"},
    {"gorilla", "gorilla_"}, {"bear", "bear_"}, {"poacher", ""},   {"ranger", ""},
};

TEST(SkinnedModels, EveryAnimalAndPersonIsSkinnedWithTheAnimatorsClipsAtTheirLengths) {
    const std::map<std::string, float> clips = engine_clips();
    display::set_model_folder(kModels);
    for (const Shipped& s : kSkinned) {
        SCOPED_TRACE(s.name);
        const display::Skeleton* sk = display::model_skeleton(s.name);
        ASSERT_NE(sk, nullptr);
        const display::MeshData mesh = display::model_mesh(s.name);
        ASSERT_EQ(mesh.skin.size(), mesh.vertices.size());
        ASSERT_LE(sk->joints.size(), static_cast<std::size_t>(display::kMaxJoints));
        ASSERT_EQ(sk->order.size(), sk->joints.size());
        // Parents come before their children, and every vertex's weights land on real joints.
        std::vector<bool> placed(sk->joints.size(), false);
        for (int j : sk->order) {
            const int parent = sk->joints[static_cast<std::size_t>(j)].parent;
            EXPECT_TRUE(parent < 0 || placed[static_cast<std::size_t>(parent)]) << sk->joints[j].name;
            placed[static_cast<std::size_t>(j)] = true;
        }
        std::set<int> used;
        for (const display::SkinWeights& w : mesh.skin) {
            EXPECT_NEAR(w.weights.x + w.weights.y + w.weights.z + w.weights.w, 1.0f, 1e-4f);
            for (int k = 0; k < 4; ++k)
                if (w.weights[k] > 0) {
                    ASSERT_LT(w.joints[k], sk->joints.size());
                    used.insert(w.joints[k]);
                }
        }
        EXPECT_GE(used.size(), 11u) << "limbs of two segments, a head and a trunk move the mesh";
        // The far copy follows the same skeleton, one joint a vertex.
        const display::MeshData far = display::coarser_mesh(mesh, 4);
        ASSERT_EQ(far.skin.size(), far.vertices.size());
        std::set<int> far_used;
        for (const display::SkinWeights& w : far.skin) {
            ASSERT_LT(w.joints[0], sk->joints.size());
            EXPECT_EQ(w.weights, glm::vec4(1, 0, 0, 0));
            far_used.insert(w.joints[0]);
        }
        EXPECT_GE(far_used.size(), 9u);
        // Each clip the animator plays for it is in the file under its name, as long as the engine's.
        const bool person = std::string(s.clip_prefix).empty();
        const char* const kinds[] = {"idle", "walk", "run", person ? "shoot" : "attack", "death"};
        for (const char* kind : kinds) {
            const std::string name = s.clip_prefix + std::string(kind);
            ASSERT_TRUE(clips.count(name)) << name;
            const display::SkinClip* clip = sk->clip(display::pose_kind_from_name(name));
            ASSERT_NE(clip, nullptr) << name;
            EXPECT_EQ(clip->name, name);
            EXPECT_NEAR(clip->length, clips.at(name), 1e-3f) << name;
            EXPECT_FALSE(clip->tracks.empty()) << name;
            for (const display::SkinTrack& t : clip->tracks) {
                ASSERT_LT(static_cast<std::size_t>(t.joint), sk->joints.size());
                EXPECT_EQ(t.times.size(), t.values.size());
                EXPECT_LE(t.times.back(), clip->length + 1e-4f);
            }
        }
    }
    display::set_model_folder({});
}

// The bind pose lands every vertex where the unit-box mesh has it, stretched to the size; a
// walk moves the feet; a death lays the body down on the ground, and a bite or a shot moves
// the front.
TEST(SkinnedModels, ClipsPoseTheMeshAsTheAnimalOrPersonMoves) {
    display::set_model_folder(kModels);
    const glm::vec3 size(1.2f, 1.5f, 2.0f);
    for (const Shipped& s : kSkinned) {
        SCOPED_TRACE(s.name);
        const display::Skeleton* sk = display::model_skeleton(s.name);
        ASSERT_NE(sk, nullptr);
        const display::MeshData mesh = display::model_mesh(s.name);
        display::Skeleton rest = *sk;
        rest.clips.clear();
        const std::vector<glm::vec3> bind = skinned_positions(mesh, rest, size, engine::Pose{});
        for (std::size_t i = 0; i < bind.size(); i += 7)
            ASSERT_LT(glm::distance(bind[i], mesh.vertices[i].position * size), 1e-3f) << "vertex " << i;

        auto box = [](const std::vector<glm::vec3>& v) {
            glm::vec3 lo(1e9f), hi(-1e9f);
            for (const glm::vec3& p : v) lo = glm::min(lo, p), hi = glm::max(hi, p);
            return std::pair{lo, hi};
        };
        const auto [stand_lo, stand_hi] = box(bind);
        const float height = stand_hi.y;
        const bool person = std::string(s.clip_prefix).empty();
        const auto dead = skinned_positions(mesh, *sk, size, playing(engine::PoseKind::Death, 1));
        const auto [dead_lo, dead_hi] = box(dead);
        EXPECT_GT(dead_lo.y, -0.05f * height) << "on the ground, not through it";
        EXPECT_LT(dead_lo.y, 0.1f * height) << "on the ground, not above it";
        // It lies on its side or back: the root joint's up points along the ground.
        display::JointPalette palette;
        display::pose_skin(*sk, size, playing(engine::PoseKind::Death, 1), palette);
        const glm::vec3 up =
            glm::normalize(glm::vec3(palette[static_cast<std::size_t>(sk->order[0])] * glm::vec4(0, 1, 0, 0)));
        EXPECT_LT(std::abs(up.y), 0.3f);

        // The lowest vertices (the feet) stride: a quarter and three quarters through the walk
        // put them in different places.
        const auto a = skinned_positions(mesh, *sk, size, playing(engine::PoseKind::Walk, 0.25f));
        const auto b = skinned_positions(mesh, *sk, size, playing(engine::PoseKind::Walk, 0.75f));
        float foot_moved = 0, most_moved = 0;
        for (std::size_t i = 0; i < bind.size(); ++i) {
            most_moved = std::max(most_moved, glm::distance(a[i], b[i]));
            if (bind[i].y < 0.1f * height) foot_moved = std::max(foot_moved, glm::distance(a[i], b[i]));
        }
        EXPECT_GT(foot_moved, 0.08f * height);
        const auto act = skinned_positions(mesh, *sk, size,
                                           playing(person ? engine::PoseKind::Shoot : engine::PoseKind::Bite, 0.5f));
        float acted = 0;
        for (std::size_t i = 0; i < bind.size(); ++i) acted = std::max(acted, glm::distance(act[i], bind[i]));
        EXPECT_GT(acted, 0.1f * height);

        // A cross-fade from idle to the run starts at the idle, ends at the run and passes
        // between the two.
        const auto idle = skinned_positions(mesh, *sk, size, playing(engine::PoseKind::Idle, 0.3f));
        const auto run = skinned_positions(mesh, *sk, size, playing(engine::PoseKind::Run, 0.3f));
        engine::Pose fade = playing(engine::PoseKind::Run, 0.3f);
        fade.from_kind = engine::PoseKind::Idle, fade.from_phase = 0.3f;
        for (const float blend : {0.0f, 0.5f, 1.0f}) {
            fade.blend = blend;
            const auto mid = skinned_positions(mesh, *sk, size, fade);
            for (std::size_t i = 0; i < bind.size(); i += 5) {
                const float apart = glm::distance(idle[i], run[i]);
                if (blend == 0) {
                    ASSERT_LT(glm::distance(mid[i], idle[i]), 1e-4f);
                }
                if (blend == 1) {
                    ASSERT_LT(glm::distance(mid[i], run[i]), 1e-4f);
                }
                // Turning joints move vertices on arcs, a little outside the straight line.
                ASSERT_LE(glm::distance(mid[i], idle[i]), apart * 1.2f + 1e-3f);
                ASSERT_LE(glm::distance(mid[i], run[i]), apart * 1.2f + 1e-3f);
            }
        }
    }
    display::set_model_folder({});
}

// A small skinned rock: one triangle on a joint of its own, with a clip.
nlohmann::json skinned_fixture(const fs::path& dir, int joint_number) {
    // Three corners, then JOINTS_0 as bytes, WEIGHTS_0 as floats, the clip's two times and rotations.
    std::string bin;
    auto put = [&](const void* p, std::size_t n) { bin.append(static_cast<const char*>(p), n); };
    const float corners[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    put(corners, sizeof corners);
    for (int v = 0; v < 3; ++v) {
        const unsigned char j[4] = {static_cast<unsigned char>(joint_number), 0, 0, 0};
        put(j, 4);
    }
    for (int v = 0; v < 3; ++v) {
        const float w[4] = {1, 0, 0, 0};
        put(w, sizeof w);
    }
    const float times[] = {0, 1}, turns[] = {0, 0, 0, 1, 0, 0.38f, 0, 0.92f};
    put(times, sizeof times);
    put(turns, sizeof turns);
    std::ofstream(dir / "rock.bin", std::ios::binary) << bin;
    return nlohmann::json::parse(R"({
      "asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0, 1]}],
      "nodes": [{"name": "stone", "translation": [0, 0.5, 0]}, {"name": "rock", "mesh": 0, "skin": 0}],
      "skins": [{"joints": [0]}],
      "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "JOINTS_0": 1, "WEIGHTS_0": 2}}]}],
      "animations": [{"name": "rock_idle", "samplers": [{"input": 3, "output": 4}],
                      "channels": [{"sampler": 0, "target": {"node": 0, "path": "rotation"}}]}],
      "accessors": [
        {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]},
        {"bufferView": 1, "componentType": 5121, "count": 3, "type": "VEC4"},
        {"bufferView": 2, "componentType": 5126, "count": 3, "type": "VEC4"},
        {"bufferView": 3, "componentType": 5126, "count": 2, "type": "SCALAR", "min": [0], "max": [1]},
        {"bufferView": 4, "componentType": 5126, "count": 2, "type": "VEC4"}],
      "bufferViews": [
        {"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 12},
        {"buffer": 0, "byteOffset": 48, "byteLength": 48}, {"buffer": 0, "byteOffset": 96, "byteLength": 8},
        {"buffer": 0, "byteOffset": 104, "byteLength": 32}],
      "buffers": [{"byteLength": 136, "uri": "rock.bin"}]})");
}

TEST(SkinnedModels, ABrokenSkinOrAMissingClipIsRefusedWithItsReasonAndTheMarkerIsDrawn) {
    engine::log::set_terminal(false);
    const fs::path dir = fs::temp_directory_path() / "hunt_skinned_models";
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto read = [](const fs::path& f, display::Rig kind, std::string& error) {
        display::MeshData mesh;
        display::RigLayout rig;
        display::Skeleton sk;
        const bool ok = display::read_model_file(f, kind, mesh, rig, error, &sk);
        return std::pair{ok, sk};
    };
    std::string error;
    // The fixture as it should be reads, with its joint and clip.
    std::ofstream(dir / "rock.gltf") << skinned_fixture(dir, 0).dump();
    auto [ok, sk] = read(dir / "rock.gltf", display::Rig::None, error);
    ASSERT_TRUE(ok) << error;
    ASSERT_EQ(sk.joints.size(), 1u);
    EXPECT_EQ(sk.joints[0].name, "stone");
    ASSERT_EQ(sk.clips.size(), 1u);
    EXPECT_FLOAT_EQ(sk.clips[0].length, 1.0f);

    // Broken skins of the small rock, and shipped animals and people each missing a clip.
    auto broken = [&](const char* name, const std::function<void(nlohmann::json&)>& spoil) {
        nlohmann::json j;
        if (std::string(name) == "rock") {
            j = skinned_fixture(dir, 0);
        } else {
            std::ifstream in(kModels / (std::string(name) + ".gltf"));
            j = nlohmann::json::parse(in);
        }
        spoil(j);
        std::ofstream(dir / (std::string(name) + ".gltf")) << j.dump();
    };
    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> spoil;
        const char* reason;
    };
    const Case cases[] = {
        {"rock", [&](nlohmann::json&) { skinned_fixture(dir, 3); }, "a vertex names a joint the skin lacks"},
        {"rock", [](nlohmann::json& j) { j["nodes"][1]["skin"] = 2; }, "a skin index is out of range"},
        {"rock",
         [](nlohmann::json& j) {
             j["skins"][0]["joints"] = nlohmann::json::array({0, 0});
         },
         "a node is a joint twice"},
        {"rock", [](nlohmann::json& j) { j["meshes"][0]["primitives"][0]["attributes"].erase("WEIGHTS_0"); },
         "a skinned primitive has no JOINTS_0 or WEIGHTS_0"},
        {"rock", [](nlohmann::json& j) { j["accessors"][3]["count"] = 1; },
         "animation \"rock_idle\" has keys that do not match their times"},
        // Keys are bounded by the file's bytes only through the channels that share them.
        {"rock",
         [](nlohmann::json& j) {
             nlohmann::json& channels = j["animations"][0]["channels"];
             while (channels.size() <= 50000) channels.push_back(channels[0]);
         },
         "clips of more than 100000 keys together"},
        {"deer",
         [](nlohmann::json& j) {
             for (auto& a : j["animations"])
                 if (a["name"] == "deer_walk") a["name"] = "deer_stroll";
         },
         "no walk animation"},
        {"poacher",
         [](nlohmann::json& j) {
             for (auto& a : j["animations"])
                 if (a["name"] == "death") a["name"] = "lie";
         },
         "no death animation"},
        {"wolf",
         [](nlohmann::json& j) {
             for (auto& n : j["nodes"])
                 if (n["name"] == "neck") n["name"] = "throat";
         },
         "no joint named \"neck\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        broken(c.name, c.spoil);
        const auto [read_ok, skeleton] =
            read(dir / (std::string(c.name) + ".gltf"), display::model_kind(c.name), error);
        EXPECT_FALSE(read_ok);
        EXPECT_EQ(error, c.reason);
        engine::log::clear_capture();
        display::set_model_folder({});
        display::set_model_folder(dir);
        EXPECT_FALSE(display::has_model_file(c.name));
        EXPECT_EQ(display::model_skeleton(c.name), nullptr);
        EXPECT_EQ(display::model_mesh(c.name).vertices.size(), display::generate_mesh("marker").vertices.size());
        EXPECT_TRUE(engine::log::was_logged("model file " + (dir / (std::string(c.name) + ".gltf")).string() + ": " +
                                            c.reason + "; a marker is drawn in its place"));
    }
    display::set_model_folder({});
    fs::remove_all(dir);
}

// On the shipped level 10, with its hundreds of animals, every animal and person drawn has
// a skin with a clip of each kind its Animation plays or fades from, and poses to a palette
// of finite matrices.
TEST(SkinnedModels, EveryAnimalAndPersonOfTheShippedHuntFindsItsPlayingClipInItsFile) {
    HuntLevel level(10);
    level.confirm_objective();
    level.seconds(2);
    // Some animals start to die, each fading into its file's death clip.
    std::vector<engine::Animation*> animations;
    level.scene().find_components(animations);
    int dying = 0;
    for (engine::Animation* a : animations) {
        std::string death;
        for (const engine::AnimationState& state : a->states())
            if (state.name().ends_with("_death")) death = state.name();
        if (!death.empty() && dying < 5) dying += a->cross_fade(death, 0.5f);
    }
    ASSERT_GT(dying, 0);
    level.frames(10);
    display::WorldList list;
    display::collect_world(level.scene(), list);
    std::set<std::string> meshes;
    std::set<engine::PoseKind> kinds;
    for (const display::PosedDraw& d : list.posed) {
        SCOPED_TRACE(d.mesh);
        const display::Skeleton* sk = display::model_skeleton(d.mesh);
        ASSERT_NE(sk, nullptr);
        meshes.insert(d.mesh);
        for (const engine::PoseKind kind : {d.pose.kind, d.pose.from_kind}) {
            const display::SkinClip* clip = sk->clip(kind);
            ASSERT_NE(clip, nullptr);
            EXPECT_EQ(clip->kind, kind);
            kinds.insert(kind);
        }
        display::JointPalette palette;
        display::pose_skin(*sk, d.size, d.pose, palette);
        for (const glm::mat4& m : palette)
            for (int c = 0; c < 16; ++c) ASSERT_TRUE(std::isfinite(m[c / 4][c % 4]));
    }
    EXPECT_GE(meshes.size(), 4u) << "several species and the people";
    EXPECT_TRUE(kinds.count(engine::PoseKind::Death));
    EXPECT_GE(kinds.size(), 2u) << "some stand, some fall";
    display::set_model_folder({});
}

}  // namespace
