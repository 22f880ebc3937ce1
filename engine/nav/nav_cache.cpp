/*
 * Turns built Detour meshes into checksummed files and back, either one mesh a file under its
 * content key or many meshes in one pack. A writer lays everything out in one memory buffer, ends
 * it with a hash and hands it to write_whole. A reader loads the whole file, matches the hash
 * before it relies on a field, then walks the tiles with a Cursor and copies them into a new mesh.
 * Structs are stored as their raw memory, so a changed field or layout needs a new format number.
 */
#include "engine/nav/nav_cache.h"

#include "engine/log/log.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <fmt/format.h>

#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

namespace engine {
namespace {

// Layout: the header, then per tile its size (4 bytes) and data padded to 8 bytes, then
// the hash of everything before it.
constexpr char kMagic[4] = {'H', 'N', 'A', 'V'};
constexpr uint32_t kFileFormat = 1;
constexpr std::size_t kMaxFileSize = std::size_t{1} << 30;

// Copied to and from the file as raw bytes. The key is also the seed of the file's hash, and
// poly_ref_size turns away files from a build whose dtPolyRef has another width, 4 against 8
// bytes.
struct Header {
    char magic[4];
    uint32_t format;
    uint64_t key;
    dtNavMeshParams params;
    uint32_t tile_count;
    uint32_t poly_ref_size;
};

// Rounds up to a multiple of 8: 13 becomes 20, then 16 with the low three bits cleared; 16 stays
// 16 and 0 stays 0.
std::size_t padded(std::size_t n) { return (n + 7) & ~std::size_t{7}; }

// Writes the bytes through a temporary file renamed into place, so that a crash never
// leaves half a file; false (logged, naming the file as `what`) when it cannot.
bool write_whole(const std::filesystem::path& file, const std::vector<unsigned char>& bytes, const char* what) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
        log::warn("navigation: {} folder '{}' cannot be made ({}); the mesh is not kept", what,
                  file.parent_path().string(), ec.message());
        return false;
    }
    std::filesystem::path temp = file;
    // The process id keeps two processes from writing into one temporary file, and staying in the
    // target's folder lets the rename replace an older file in one step.
    temp += fmt::format(".tmp{}", static_cast<long>(::getpid()));
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes what is still buffered, so that a full disk shows in the stream's state
        // tested next.
        out.close();
        if (!out) {
            log::warn("navigation: {} file '{}' cannot be written; the mesh is not kept", what, temp.string());
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        log::warn("navigation: {} file '{}' cannot be put in place ({}); the mesh is not kept", what, file.string(),
                  ec.message());
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

// Reads a whole file of at most kMaxFileSize bytes; false with `why` when it is there but
// cannot be read, false with an empty `why` when it is not there.
bool read_whole(const std::filesystem::path& file, std::vector<unsigned char>& bytes, const char*& why) {
    why = nullptr;
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff end = in.tellg();
    // The reason is set ahead of the step that may fail, so a false return carries the right one.
    // After a successful read it still holds text and means nothing.
    why = "unreadable size";
    if (end < 0 || static_cast<std::size_t>(end) > kMaxFileSize) return false;
    bytes.resize(static_cast<std::size_t>(end));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    why = "unreadable";
    return static_cast<bool>(in);
}

// Adds a copy of one tile's data to the mesh; false when the mesh refuses it.
bool add_tile_copy(dtNavMesh& mesh, const unsigned char* src, uint32_t n, NavBuildOutput& out) {
    // The mesh outlives the file's buffer, so it needs its own block, from dtAlloc because Detour
    // releases it with dtFree.
    auto* data = static_cast<unsigned char*>(dtAlloc(n, DT_ALLOC_PERM));
    if (!data) return false;
    std::memcpy(data, src, n);
    // DT_TILE_FREE_DATA hands the block to the mesh only when addTile succeeds; a refused block
    // still belongs to this function, which frees it.
    if (dtStatusFailed(mesh.addTile(data, static_cast<int>(n), DT_TILE_FREE_DATA, 0, nullptr))) {
        dtFree(data);
        return false;
    }
    const auto* tile_header = reinterpret_cast<const dtMeshHeader*>(data);
    ++out.tiles;
    out.polygons += tile_header->polyCount;
    out.bytes += n;
    return true;
}

// The tiles of a mesh that hold data.
std::vector<const dtMeshTile*> filled_tiles(const dtNavMesh& mesh) {
    std::vector<const dtMeshTile*> tiles;
    for (int i = 0; i < mesh.getMaxTiles(); ++i)
        if (const dtMeshTile* tile = mesh.getTile(i); tile->header && tile->dataSize > 0) tiles.push_back(tile);
    return tiles;
}

// A reader of a file's bytes that never runs past their end.
class Cursor {
public:
    // Keeps a reference, so the bytes must outlive the cursor. The readers pass an `end` 8 short
    // of the size, which keeps the trailing hash from being read as a tile.
    Cursor(const std::vector<unsigned char>& bytes, std::size_t end) : bytes_(bytes), end_(end) {}
    template <typename T>
    bool take(T& value) {
        if (end_ - at_ < sizeof(T)) return false;
        std::memcpy(&value, bytes_.data() + at_, sizeof(T));
        at_ += sizeof(T);
        return true;
    }
    // The next n bytes (none past the end), the cursor moved past them and their padding.
    const unsigned char* span(std::size_t n) {
        // Compares with what is left, because at_ + n could overflow for a huge n, while end_ -
        // at_ cannot wrap: take, span and seek all keep at_ within end_.
        if (end_ - at_ < n) return nullptr;
        const unsigned char* p = bytes_.data() + at_;
        at_ += std::min(padded(n), end_ - at_);
        return p;
    }
    std::size_t at() const { return at_; }
    void seek(std::size_t at) { at_ = std::min(at, end_); }

private:
    const std::vector<unsigned char>& bytes_;
    std::size_t end_;
    std::size_t at_ = 0;
};

}  // namespace

std::filesystem::path nav_cache_file(const std::filesystem::path& dir, uint64_t key) {
    return dir / fmt::format("{:016x}.navmesh", key);
}

bool write_nav_cache(const std::filesystem::path& file, uint64_t key, const dtNavMesh& mesh) {
    Header h{};
    std::memcpy(h.magic, kMagic, 4);
    h.format = kFileFormat;
    h.key = key;
    h.params = *mesh.getParams();
    h.poly_ref_size = sizeof(dtPolyRef);
    const std::vector<const dtMeshTile*> tiles = filled_tiles(mesh);
    h.tile_count = static_cast<uint32_t>(tiles.size());
    std::size_t size = sizeof(Header);
    // A tile of 13 bytes takes 8 + 16 = 24: its size, four zero bytes, the data and three more
    // zeros.
    for (const dtMeshTile* tile : tiles) size += 8 + padded(static_cast<std::size_t>(tile->dataSize));
    // The 8 bytes for the hash are added here but left out of `size`, which is the length the hash
    // covers.
    std::vector<unsigned char> bytes(size + 8, 0);
    std::memcpy(bytes.data(), &h, sizeof(Header));
    std::size_t at = sizeof(Header);
    for (const dtMeshTile* tile : tiles) {
        const uint32_t n = static_cast<uint32_t>(tile->dataSize);
        std::memcpy(bytes.data() + at, &n, 4);
        std::memcpy(bytes.data() + at + 8, tile->data, n);
        at += 8 + padded(n);
    }
    // Must follow the last write below `size`. Seeding with the key makes even an unaltered file
    // fail the check when it is read under another key, for instance after a rename.
    const uint64_t check = nav_hash(bytes.data(), size, key);
    std::memcpy(bytes.data() + size, &check, 8);

    return write_whole(file, bytes, "cache");
}

NavMeshPtr read_nav_cache(const std::filesystem::path& file, uint64_t key, NavCacheRead& status, NavBuildOutput& out) {
    // Navigation passes the same status and output to the pack reader and then to this one, so
    // both start afresh.
    out = {};
    status = NavCacheRead::Missing;
    auto damaged = [&](const char* why) {
        status = NavCacheRead::Damaged;
        log::warn("navigation: cache file '{}' is damaged ({}); the mesh is built again", file.string(), why);
        return nullptr;
    };
    std::vector<unsigned char> bytes;
    const char* unread = nullptr;
    if (!read_whole(file, bytes, unread)) return unread ? damaged(unread) : nullptr;
    const std::size_t size = bytes.size();
    // Also keeps size - 8 from wrapping below and the header copy inside the buffer.
    if (size < sizeof(Header) + 8) return damaged("too short");

    uint64_t check = 0;
    std::memcpy(&check, bytes.data() + size - 8, 8);
    if (nav_hash(bytes.data(), size - 8, key) != check) {
        // Either altered, or whole but written for another key (a renamed or stale file).
        Header h{};
        std::memcpy(&h, bytes.data(), sizeof(Header));
        // These bytes have failed the check, so they only choose the wording of the warning.
        const bool foreign = std::memcmp(h.magic, kMagic, 4) == 0 && h.key != key;
        return damaged(foreign ? "written for other content" : "checksum mismatch");
    }
    Header h{};
    std::memcpy(&h, bytes.data(), sizeof(Header));
    if (std::memcmp(h.magic, kMagic, 4) != 0 || h.format != kFileFormat || h.key != key ||
        h.poly_ref_size != sizeof(dtPolyRef))
        return damaged("another format");

    NavMeshPtr mesh(dtAllocNavMesh());
    if (!mesh || dtStatusFailed(mesh->init(&h.params))) return damaged("bad mesh parameters");
    Cursor cursor(bytes, size - 8);
    cursor.seek(sizeof(Header));
    for (uint32_t t = 0; t < h.tile_count; ++t) {
        uint32_t n = 0, pad = 0;
        // `pad` only steps over the four zero bytes after the size. A size of zero cannot come
        // from the writer, which keeps only tiles with data.
        if (!cursor.take(n) || !cursor.take(pad) || n == 0) return damaged("tile list cut short");
        const unsigned char* data = cursor.span(n);
        if (!data) return damaged("tile list cut short");
        if (!add_tile_copy(*mesh, data, n, out)) return damaged("tile refused");
    }
    status = NavCacheRead::Loaded;
    return mesh;
}

namespace {

// A pack: the header; per mesh its key, parameters, tile count and the indices of its tiles
// (padded to 8 bytes); per distinct tile its size (4 bytes, 4 of padding) and data padded to
// 8; the hash of everything before it.
constexpr char kPackMagic[4] = {'H', 'N', 'V', 'P'};
constexpr uint32_t kPackFormat = 1;
// A pack holds meshes of several keys, so its hash starts from this fixed seed instead of a key;
// writer and reader must share it.
constexpr uint64_t kPackSeed = 0x6e61767061636bull;

struct PackHeader {
    char magic[4];
    uint32_t format;
    uint32_t mesh_count;
    uint32_t tile_count;
    uint32_t poly_ref_size;
    uint32_t padding;
};

struct PackMesh {
    uint64_t key;
    dtNavMeshParams params;
    uint32_t tile_count;
};

template <typename T>
void append(std::vector<unsigned char>& bytes, const T& value) {
    const auto* p = reinterpret_cast<const unsigned char*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof(T));
}

// Pads the buffer's total length, while Cursor::span pads one block's length from its own start.
// The two agree only as long as each block starts at a multiple of 8.
void pad_to_8(std::vector<unsigned char>& bytes) { bytes.resize(padded(bytes.size()), 0); }

}  // namespace

bool write_nav_pack(const std::filesystem::path& file,
                    const std::vector<std::pair<uint64_t, const dtNavMesh*>>& meshes) {
    // Meshes of one ground with a few level-specific obstacles share most tiles byte for
    // byte: each distinct tile is kept once.
    std::vector<std::vector<unsigned char>> tiles;
    std::vector<std::vector<uint32_t>> uses(meshes.size());
    for (std::size_t m = 0; m < meshes.size(); ++m)
        for (const dtMeshTile* tile : filled_tiles(*meshes[m].second)) {
            std::vector<unsigned char> data(tile->data, tile->data + tile->dataSize);
            auto same = std::find(tiles.begin(), tiles.end(), data);
            // For a new tile the difference is tiles.size(), the index the push_back below will
            // give it, so this line has to come first. Meshes with tiles A, B and A, C store A, B,
            // C once and the indices 0, 1 and 0, 2.
            uses[m].push_back(static_cast<uint32_t>(same - tiles.begin()));
            if (same == tiles.end()) tiles.push_back(std::move(data));
        }
    std::vector<unsigned char> bytes;
    PackHeader h{};
    std::memcpy(h.magic, kPackMagic, 4);
    h.format = kPackFormat;
    h.mesh_count = static_cast<uint32_t>(meshes.size());
    h.tile_count = static_cast<uint32_t>(tiles.size());
    h.poly_ref_size = sizeof(dtPolyRef);
    append(bytes, h);
    for (std::size_t m = 0; m < meshes.size(); ++m) {
        PackMesh pm{};
        pm.key = meshes[m].first;
        pm.params = *meshes[m].second->getParams();
        pm.tile_count = static_cast<uint32_t>(uses[m].size());
        append(bytes, pm);
        for (uint32_t index : uses[m]) append(bytes, index);
        pad_to_8(bytes);
    }
    for (const auto& data : tiles) {
        append(bytes, static_cast<uint64_t>(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
        pad_to_8(bytes);
    }
    // The hash is computed before append grows the buffer, so it covers exactly the bytes ahead of
    // it.
    append(bytes, nav_hash(bytes.data(), bytes.size(), kPackSeed));
    return write_whole(file, bytes, "pack");
}

NavMeshPtr read_nav_pack(const std::filesystem::path& file, uint64_t key, NavCacheRead& status, NavBuildOutput& out) {
    out = {};
    status = NavCacheRead::Missing;
    auto damaged = [&](const char* why) {
        status = NavCacheRead::Damaged;
        log::warn("navigation: mesh pack '{}' is damaged ({}); the mesh is built instead", file.string(), why);
        return nullptr;
    };
    std::vector<unsigned char> bytes;
    const char* unread = nullptr;
    if (!read_whole(file, bytes, unread)) return unread ? damaged(unread) : nullptr;
    if (bytes.size() < sizeof(PackHeader) + 8) return damaged("too short");
    const std::size_t end = bytes.size() - 8;
    uint64_t check = 0;
    std::memcpy(&check, bytes.data() + end, 8);
    if (nav_hash(bytes.data(), end, kPackSeed) != check) return damaged("checksum mismatch");

    Cursor cursor(bytes, end);
    PackHeader h{};
    cursor.take(h);
    if (std::memcmp(h.magic, kPackMagic, 4) != 0 || h.format != kPackFormat || h.poly_ref_size != sizeof(dtPolyRef))
        return damaged("another format");
    // The mesh of the key, and where the tiles begin.
    std::size_t indices_at = 0;
    PackMesh wanted{};
    for (uint32_t m = 0; m < h.mesh_count; ++m) {
        PackMesh pm{};
        if (!cursor.take(pm) || pm.tile_count > end / sizeof(uint32_t)) return damaged("mesh list cut short");
        if (pm.key == key) {
            wanted = pm;
            // Zero can stand for "not found" below, since the header lies before any index list.
            // Were a key listed twice, the last entry would win.
            indices_at = cursor.at();
        }
        if (!cursor.span(std::size_t{pm.tile_count} * sizeof(uint32_t))) return damaged("mesh list cut short");
    }
    if (!indices_at) return nullptr;  // the pack has no mesh of this content: Missing
    std::vector<std::pair<const unsigned char*, uint32_t>> tiles;
    // Each tile takes at least the 8 bytes of its size, so a larger count cannot be true, and the
    // reserve below stays in proportion to the file.
    if (h.tile_count > end / 8) return damaged("tile list cut short");
    tiles.reserve(h.tile_count);
    // Tile sizes vary and the file holds no offsets, so the list is walked once to find where each
    // tile starts. The pointers lead into `bytes`, which must stay unchanged until the tiles are
    // copied.
    for (uint32_t t = 0; t < h.tile_count; ++t) {
        uint64_t n = 0;
        // The size is kept in 32 bits below, where 4294967297 would turn into 1.
        if (!cursor.take(n) || n == 0 || n > UINT32_MAX) return damaged("tile list cut short");
        const unsigned char* data = cursor.span(static_cast<std::size_t>(n));
        if (!data) return damaged("tile list cut short");
        tiles.emplace_back(data, static_cast<uint32_t>(n));
    }
    NavMeshPtr mesh(dtAllocNavMesh());
    if (!mesh || dtStatusFailed(mesh->init(&wanted.params))) return damaged("bad mesh parameters");
    // Back to the wanted mesh's indices, now that the tiles they refer to have been located.
    cursor.seek(indices_at);
    for (uint32_t i = 0; i < wanted.tile_count; ++i) {
        uint32_t index = 0;
        cursor.take(index);  // within the list checked above
        if (index >= tiles.size()) return damaged("tile index out of range");
        if (!add_tile_copy(*mesh, tiles[index].first, tiles[index].second, out)) return damaged("tile refused");
    }
    status = NavCacheRead::Loaded;
    return mesh;
}

}  // namespace engine
