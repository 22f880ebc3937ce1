// Model files made to break the reader: offsets and counts that wrap, nesting that would
// overflow the stack, buffers and pictures that would fill the memory, binary chunks that
// reach past their file, node lattices that take for ever. Each is refused with its reason
// and drawn as the marker.
#include "display/model_files.h"
#include "engine/log/log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string bytes_of(const void* p, std::size_t n) { return std::string(static_cast<const char*>(p), n); }

// A rock of one triangle, its corners in the file `bin` beside it, or in a binary file's
// own chunk when `bin` is empty.
nlohmann::json triangle(const fs::path& dir, const std::string& bin = "rock.bin") {
    const float corners[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    if (!bin.empty()) write(dir / bin, bytes_of(corners, sizeof corners));
    nlohmann::json j = nlohmann::json::parse(R"({
      "asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
      "nodes": [{"name": "body", "mesh": 0}],
      "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
      "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                     "min": [0, 0, 0], "max": [1, 1, 0]}],
      "bufferViews": [{"buffer": 0, "byteLength": 36}],
      "buffers": [{"byteLength": 36}]})");
    if (!bin.empty()) j["buffers"][0]["uri"] = bin;
    return j;
}

void put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i) & 0xFF);
}

// A binary glTF file of `json` and the binary chunk `bin`; `bin_extra` is added to the
// binary chunk's length as its header gives it.
std::string glb(const std::string& json, std::string bin, std::uint32_t bin_extra = 0) {
    std::string text = json;
    while (text.size() % 4) text += ' ';
    while (bin.size() % 4) bin += '\0';
    std::string out = "glTF";
    put32(out, 2);
    put32(out, static_cast<std::uint32_t>(12 + 8 + text.size() + (bin.empty() ? 0 : 8 + bin.size())));
    put32(out, static_cast<std::uint32_t>(text.size()));
    out += "JSON" + text;
    if (!bin.empty()) {
        put32(out, static_cast<std::uint32_t>(bin.size()) + bin_extra);
        out += std::string("BIN", 4) + bin;
    }
    return out;
}

std::string corners_chunk() {
    const float corners[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    return bytes_of(corners, sizeof corners);
}

// `depth` arrays inside each other.
std::string nested(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

// The triangle with extras nested so that the file nests `depth` deep in all.
std::string with_nesting(const fs::path& dir, int depth) {
    std::string text = triangle(dir).dump();
    // The extras sit in the file's object, one level down.
    return text.substr(0, text.size() - 1) + R"(,"extras":)" + nested(depth - 1) + "}";
}

// A PNG header of a picture `w` by `h` pixels, and an image data chunk of a few bytes.
std::string png_header(std::uint32_t w, std::uint32_t h) {
    std::string s("\x89PNG\r\n\x1a\n", 8);
    auto be = [&](std::uint32_t v) {
        for (int i = 3; i >= 0; --i) s += static_cast<char>(v >> (8 * i) & 0xFF);
    };
    be(13);
    s += "IHDR";
    be(w);
    be(h);
    s += std::string("\x08\x02\x00\x00\x00", 5);
    be(0);  // the checksum, which the header's reader does not need
    be(2);
    s += "IDAT";
    s += std::string("\x78\x9c", 2);
    be(0);
    return s;
}

// The triangle with `picture` in the binary chunk after its corners, named by an image
// whose buffer view starts `offset` bytes into the chunk.
std::string with_picture(const fs::path& dir, const std::string& picture, std::uint64_t offset = 36) {
    nlohmann::json j = triangle(dir, "");
    j["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", picture.size()}});
    j["buffers"][0]["byteLength"] = 36 + picture.size();
    j["images"] = nlohmann::json::array({{{"bufferView", 1}, {"mimeType", "image/png"}}});
    std::string bin = corners_chunk() + picture;
    return glb(j.dump(), bin);
}

struct Hostile {
    const char* what;
    const char* extension;
    std::function<std::string(const fs::path& dir)> file;
    const char* reason;
};

TEST(GltfFile, HostileModelFilesAreRefusedWithTheirReasonAndDrawnAsTheMarker) {
    engine::log::set_terminal(false);
    const fs::path dir = fs::temp_directory_path() / "hunt_gltf_file";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const Hostile cases[] = {
        {"a buffer view's offset that wraps past 2^64 onto its length", ".gltf",
         [](const fs::path& d) {
             nlohmann::json j = triangle(d);
             j["bufferViews"][0]["byteOffset"] = UINT64_MAX - 15;
             return j.dump();
         },
         "a buffer view reaches past the end of its buffer"},
        {"an accessor count of 2^62, whose span wraps to nothing", ".gltf",
         [](const fs::path& d) {
             nlohmann::json j = triangle(d);
             j["accessors"][0]["count"] = std::uint64_t(1) << 62;
             return j.dump();
         },
         "an accessor reaches past the end of its buffer"},
        {"indices counted past what their buffer holds", ".gltf",
         [](const fs::path& d) {
             nlohmann::json j = triangle(d);
             j["accessors"].push_back(
                 {{"bufferView", 0}, {"componentType", 5125}, {"count", std::uint64_t(1) << 62}, {"type", "SCALAR"}});
             j["meshes"][0]["primitives"][0]["indices"] = 1;
             return j.dump();
         },
         "an accessor reaches past the end of its buffer"},
        {"extras nested one level past the limit", ".gltf", [](const fs::path& d) { return with_nesting(d, 65); },
         "arrays or objects nest deeper than 64 levels"},
        {"100 KB nested 50,000 deep", ".gltf", [](const fs::path& d) { return with_nesting(d, 50000); },
         "arrays or objects nest deeper than 64 levels"},
        {"a binary file's JSON nested 50,000 deep", ".glb",
         [](const fs::path&) {
             return glb(R"({"asset":{"version":"2.0"},"extras":)" + nested(50000) + "}", corners_chunk());
         },
         "arrays or objects nest deeper than 64 levels"},
        {"a buffer in another file of 64 MB", ".gltf",
         [](const fs::path& d) {
             nlohmann::json j = triangle(d, "huge.bin");
             fs::resize_file(d / "huge.bin", 64u << 20);  // sparse: no disk is spent
             j["buffers"][0]["byteLength"] = 64u << 20;
             return j.dump();
         },
         "its buffers and pictures in other files hold more than 16 MB"},
        {"a PNG of 30,000 x 30,000 pixels in a few bytes", ".glb",
         [](const fs::path& d) { return with_picture(d, png_header(30000, 30000)); },
         "a picture of 30000 x 30000 pixels, more than 4096 a side"},
        {"a JPEG of 9,000 x 5,000 pixels", ".glb",
         [](const fs::path& d) {
             // Start of image, a comment segment, then the frame header: precision, height, width.
             const std::string jpeg("\xFF\xD8\xFF\xFE\x00\x04hi\xFF\xC0\x00\x11\x08\x13\x88\x23\x28\x03", 19);
             return with_picture(d, jpeg + std::string(16, '\0'));
         },
         "a picture of 9000 x 5000 pixels, more than 4096 a side"},
        {"a picture's buffer view a terabyte past its buffer", ".glb",
         [](const fs::path& d) { return with_picture(d, png_header(2, 2), 1000000000000); },
         "a picture's buffer view reaches past the end of its buffer"},
        {"a binary chunk whose length runs past the file by its own header", ".glb",
         [](const fs::path& d) {
             nlohmann::json j = triangle(d, "");
             j["buffers"][0]["byteLength"] = 44;
             return glb(j.dump(), corners_chunk(), 8);
         },
         "a binary glTF file whose chunks do not fit in it"},
        {"a binary chunk's buffer of no bytes", ".glb",
         [](const fs::path& d) {
             nlohmann::json j = triangle(d, "");
             j["buffers"][0]["byteLength"] = 0;
             return glb(j.dump(), corners_chunk());
         },
         "the glTF library could not read it"},
        {"40 nodes each listing the next twice", ".gltf",
         [](const fs::path& d) {
             nlohmann::json j = triangle(d);
             for (int i = 0; i < 40; ++i) j["nodes"].push_back({{"children", {i + 2, i + 2}}});
             j["nodes"].push_back(nlohmann::json::object());
             j["nodes"][0]["children"] = {1};
             return j.dump();
         },
         "a node hangs from two parents or from itself"},
        {"three primitives of 100,000 triangles of no area each", ".gltf",
         [](const fs::path& d) {
             nlohmann::json j = triangle(d);
             fs::resize_file(d / "rock.bin", 36 + 300000);  // every index 0
             j["buffers"][0]["byteLength"] = 36 + 300000;
             j["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", 36}, {"byteLength", 300000}});
             j["accessors"].push_back(
                 {{"bufferView", 1}, {"componentType", 5121}, {"count", 300000}, {"type", "SCALAR"}});
             nlohmann::json& primitives = j["meshes"][0]["primitives"];
             primitives[0]["indices"] = 1;
             primitives = {primitives[0], primitives[0], primitives[0]};
             return j.dump();
         },
         "more than 200,000 triangles"},
        {"a node 1e300 m away", ".gltf",
         [](const fs::path& d) {
             nlohmann::json j = triangle(d);
             j["nodes"][0]["translation"] = {1e300, 0, 0};
             return j.dump();
         },
         "a vertex is placed out of all measure"},
        {"a triangle 1e38 m across, whose fit to the unit box overflows", ".gltf",
         [](const fs::path& d) {
             nlohmann::json j = triangle(d);
             j["nodes"][0]["scale"] = {1e38, 1e38, 1e38};
             return j.dump();
         },
         "a vertex is placed out of all measure"},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
        const fs::path file = dir / (std::string("rock") + c.extension);
        write(file, c.file(dir));
        display::MeshData mesh;
        display::RigLayout rig;
        std::string error;
        EXPECT_FALSE(display::read_model_file(file, display::Rig::None, mesh, rig, error));
        EXPECT_EQ(error, c.reason);
        engine::log::clear_capture();
        display::set_model_folder({});
        display::set_model_folder(dir);
        EXPECT_EQ(display::model_mesh("rock").vertices.size(), display::generate_mesh("marker").vertices.size());
        EXPECT_TRUE(engine::log::was_logged("model file " + file.string() + ": " + c.reason +
                                            "; a marker is drawn in its place"));
        EXPECT_EQ(engine::log::captured().size(), 1u) << "one line, naming the file";
    }
    display::set_model_folder({});
    fs::remove_all(dir);
}

// What the limits let through: nesting right at the game's limit, a binary file laid out
// exactly, a picture of the largest size, and buffers that fill their views to the byte.
TEST(GltfFile, FilesAtTheLimitsStillRead) {
    const fs::path dir = fs::temp_directory_path() / "hunt_gltf_file_limits";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::pair<const char*, std::string> files[] = {
        {"rock.gltf", with_nesting(dir, 64)},
        {"tree.glb", glb(triangle(dir, "").dump(), corners_chunk())},
        {"bush.glb", with_picture(dir, png_header(4096, 4096))},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        write(dir / name, bytes);
        display::MeshData mesh;
        display::RigLayout rig;
        std::string error;
        EXPECT_TRUE(display::read_model_file(dir / name, display::Rig::None, mesh, rig, error)) << error;
        EXPECT_EQ(mesh.vertices.size(), 3u);
    }
    fs::remove_all(dir);
}

}  // namespace
