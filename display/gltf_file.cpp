#include "display/gltf_file.h"

#include "engine/app/json_limits.h"

#include <tiny_gltf.h>  // the implementation is in Debian's libtinygltf, or tinygltf_impl.cpp in the browser

#include <cstdint>
#include <cstring>
#include <exception>
#include <fstream>
#include <span>
#include <string_view>
#include <vector>

namespace display {
namespace {

namespace fs = std::filesystem;

// What the library's callbacks share while a file parses.
struct LoadContext {
    const tinygltf::Model* model;  // as far as it is parsed: its buffers and views come before its pictures
    std::size_t loaded = 0;        // bytes read from other files so far
    std::string refusal;           // why a callback refused the file; empty while none has
};

bool refuse(std::string& error, std::string why) {
    error = std::move(why);
    return false;
}

std::uint32_t le32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t(u[0]) | std::uint32_t(u[1]) << 8 | std::uint32_t(u[2]) << 16 | std::uint32_t(u[3]) << 24;
}

std::uint32_t be32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

std::uint32_t be16(const unsigned char* p) { return std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]); }

// The JSON chunk of a binary file, once its header, the JSON chunk and the binary chunk
// after it (if any) are found to lie inside the file. The library checks the binary
// chunk's length against the file without its 8-byte header, and would read past the end.
bool glb_json(std::string_view bytes, std::string_view& json, std::string& error) {
    constexpr std::uint32_t kJsonChunk = 0x4E4F534A;  // "JSON"
    if (bytes.size() < 20 || bytes.substr(0, 4) != "glTF") return refuse(error, "not a binary glTF file");
    const std::size_t length = le32(bytes.data() + 8), json_length = le32(bytes.data() + 12);
    bool fits = length >= 20 && length <= bytes.size() && le32(bytes.data() + 16) == kJsonChunk && json_length > 0 &&
                json_length <= length - 20;
    if (fits) {
        const std::size_t rest = length - 20 - json_length;
        fits = rest == 0 || (rest >= 8 && le32(bytes.data() + 20 + json_length) <= rest - 8);
    }
    if (!fits) return refuse(error, "a binary glTF file whose chunks do not fit in it");
    json = bytes.substr(20, json_length);
    return true;
}

// The size of a PNG or JPEG picture as its header gives it (pixels); false for another
// kind of picture or a header cut short.
bool picture_size(std::span<const unsigned char> b, std::uint32_t& width, std::uint32_t& height) {
    static constexpr unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (b.size() >= 24 && std::memcmp(b.data(), kPng, 8) == 0 && std::memcmp(b.data() + 12, "IHDR", 4) == 0) {
        width = be32(b.data() + 16);
        height = be32(b.data() + 20);
        return true;
    }
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
    // A JPEG's segments up to its frame header, which holds the size.
    std::size_t i = 2;
    while (i + 4 <= b.size()) {
        if (b[i] != 0xFF) return false;
        const unsigned char marker = b[i + 1];
        if (marker == 0xFF) {  // padding
            ++i;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a length
            i += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return false;  // the end, or image data before any frame
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (i + 9 > b.size()) return false;
            height = be16(b.data() + i + 5);
            width = be16(b.data() + i + 7);
            return true;
        }
        const std::size_t length = be16(b.data() + i + 2);
        if (length < 2) return false;
        i += 2 + length;
    }
    return false;
}

// The library's picture loader: reads a picture's header to refuse one too large, and
// keeps no pixels.
bool check_picture(tinygltf::Image* image, const int, std::string*, std::string*, int, int, const unsigned char* bytes,
                   int size, void* user) {
    LoadContext& ctx = *static_cast<LoadContext*>(user);
    std::span<const unsigned char> data(bytes, size > 0 ? static_cast<std::size_t>(size) : 0);
    if (image->bufferView >= 0) {
        // The library hands over a buffer view's bytes without measuring the view: done here.
        const tinygltf::Model& m = *ctx.model;
        const std::size_t view = static_cast<std::size_t>(image->bufferView);
        const tinygltf::BufferView* v = view < m.bufferViews.size() ? &m.bufferViews[view] : nullptr;
        const bool has_buffer = v && v->buffer >= 0 && static_cast<std::size_t>(v->buffer) < m.buffers.size();
        const std::vector<unsigned char>* buffer =
            has_buffer ? &m.buffers[static_cast<std::size_t>(v->buffer)].data : nullptr;
        if (!buffer || v->byteOffset > buffer->size() || v->byteLength > buffer->size() - v->byteOffset) {
            ctx.refusal = "a picture's buffer view reaches past the end of its buffer";
            return false;
        }
        data = std::span<const unsigned char>(buffer->data() + v->byteOffset, v->byteLength);
    }
    std::uint32_t width = 0, height = 0;
    if (!picture_size(data, width, height)) return true;  // not drawn, so not judged
    if (width > static_cast<std::uint32_t>(kMaxPictureSide) || height > static_cast<std::uint32_t>(kMaxPictureSide)) {
        ctx.refusal = "a picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels, more than " +
                      std::to_string(kMaxPictureSide) + " a side";
        return false;
    }
    image->width = static_cast<int>(width);
    image->height = static_cast<int>(height);
    return true;
}

// Only regular files are read for a file's buffers and pictures: a pipe or a device would
// never end.
bool other_file_exists(const std::string& path, void*) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::string same_path(const std::string& path, void*) { return path; }

bool read_other_file(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
    LoadContext& ctx = *static_cast<LoadContext*>(user);
    std::error_code ec;
    const std::uintmax_t size = fs::is_regular_file(path, ec) ? fs::file_size(path, ec) : 0;
    if (ec || size == 0) {
        if (err) *err += "cannot be read";
        return false;
    }
    if (size > kMaxGltfLoadedBytes - ctx.loaded) {
        ctx.refusal = "its buffers and pictures in other files hold more than " +
                      std::to_string(kMaxGltfLoadedBytes >> 20) + " MB";
        return false;
    }
    out->resize(static_cast<std::size_t>(size));
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(out->data()), static_cast<std::streamsize>(size));
    if (static_cast<std::uintmax_t>(in.gcount()) != size) {
        if (err) *err += "cannot be read";
        return false;
    }
    ctx.loaded += static_cast<std::size_t>(size);
    return true;
}

// The library's complaint as one line of the log: its last line, cut short.
std::string one_line(const std::string& text) {
    std::size_t end = text.find_last_not_of("\n\r ");
    if (end == std::string::npos) return "not a glTF 2.0 file";
    const std::size_t start = text.find_last_of('\n', end) + 1;  // npos + 1 is 0
    std::string line = text.substr(start, end + 1 - start);
    if (line.size() > 160) line = line.substr(0, 157) + "...";
    return line;
}

}  // namespace

bool load_gltf(const fs::path& file, tinygltf::Model& model, std::string& error) {
    std::string bytes;
    engine::ReadFailure failure = engine::ReadFailure::None;
    if (!engine::read_limited(file, kMaxGltfFileBytes, bytes, failure))
        return refuse(error, engine::read_failure_text(failure, kMaxGltfFileBytes));
    const bool binary = file.extension() == ".glb";
    std::string_view json = bytes;
    if (binary && !glb_json(bytes, json, error)) return false;
    // The library recurses into the JSON it copies, and a file nested thousands deep would
    // overflow the stack there.
    if (engine::json_too_deep(json))
        return refuse(error, "arrays or objects nest deeper than " + std::to_string(engine::kMaxJsonDepth) + " levels");

    LoadContext ctx{&model, 0, {}};
    tinygltf::TinyGLTF loader;
    loader.SetFsCallbacks({&other_file_exists, &same_path, &read_other_file, nullptr, &ctx});
    loader.SetImageLoader(&check_picture, &ctx);
    std::string complaint, warn;
    const std::string base = file.parent_path().string();
    bool parsed = false;
    try {
        parsed = binary ? loader.LoadBinaryFromMemory(&model, &complaint, &warn,
                                                      reinterpret_cast<const unsigned char*>(bytes.data()),
                                                      static_cast<unsigned>(bytes.size()), base)
                        : loader.LoadASCIIFromString(&model, &complaint, &warn, bytes.data(),
                                                     static_cast<unsigned>(bytes.size()), base);
    } catch (const std::exception&) {
        // The library indexes some of what it is given with checks that throw.
        parsed = false;
        complaint = "the glTF library could not read it";
    }
    if (!ctx.refusal.empty()) return refuse(error, ctx.refusal);
    if (!parsed) return refuse(error, one_line(complaint));
    return true;
}

}  // namespace display
