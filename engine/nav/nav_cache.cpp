/*
 * Stores a built Detour mesh as one flat block of bytes and turns such a block back into a live
 * mesh. Writing measures the tiles, copies header and tiles into a buffer, appends a hash seeded
 * with the key and moves the finished file into place. Reading goes the other way: size, then
 * hash, then header fields, and only then tile data handed to Detour. Both directions must step
 * through the tiles by the same rule, 8 bytes plus the padded data size. Structs are copied as raw
 * memory, so a file suits only builds with the same layout and byte order.
 */
#include "engine/nav/nav_cache.h"

#include "engine/log/log.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <fmt/format.h>

#include <unistd.h>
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
// One GiB; as a tile is smaller than its file, its size also fits the int that addTile takes.
constexpr std::size_t kMaxFileSize = std::size_t{1} << 30;

// Copied to and from the file as raw bytes, so changing a field's type or place changes the format
// and calls for a new kFileFormat.
struct Header {
    char magic[4];
    uint32_t format;
    uint64_t key;
    dtNavMeshParams params;
    uint32_t tile_count;
    uint32_t poly_ref_size;
};

// Rounds up to a multiple of 8: 13 gives 20 & ~7 = 16, while 16 stays 16.
std::size_t padded(std::size_t n) { return (n + 7) & ~std::size_t{7}; }

}  // namespace

std::filesystem::path nav_cache_file(const std::filesystem::path& dir, uint64_t key) {
    return dir / fmt::format("{:016x}.navmesh", key);
}

bool write_nav_cache(const std::filesystem::path& file, uint64_t key, const dtNavMesh& mesh) {
    // Zeroed first, so that any padding bytes in the struct are the same in each file.
    Header h{};
    std::memcpy(h.magic, kMagic, 4);
    h.format = kFileFormat;
    h.key = key;
    h.params = *mesh.getParams();
    h.poly_ref_size = sizeof(dtPolyRef);
    std::size_t size = sizeof(Header);
    // First pass: counts tiles and bytes. Slots without a header are empty. The copying pass below
    // must skip by the same test, or it would run past the buffer sized here.
    for (int i = 0; i < mesh.getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh.getTile(i);
        if (!tile->header || tile->dataSize <= 0) continue;
        ++h.tile_count;
        size += 8 + padded(static_cast<std::size_t>(tile->dataSize));
    }
    std::vector<unsigned char> bytes(size + 8, 0);
    std::memcpy(bytes.data(), &h, sizeof(Header));
    std::size_t at = sizeof(Header);
    for (int i = 0; i < mesh.getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh.getTile(i);
        if (!tile->header || tile->dataSize <= 0) continue;
        const uint32_t n = static_cast<uint32_t>(tile->dataSize);
        std::memcpy(bytes.data() + at, &n, 4);
        std::memcpy(bytes.data() + at + 8, tile->data, n);
        at += 8 + padded(n);
    }
    // Seeding with the key ties the checksum to it: the same bytes under another key do not match.
    const uint64_t check = nav_hash(bytes.data(), size, key);
    std::memcpy(bytes.data() + size, &check, 8);

    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
        log::warn("navigation: cache folder '{}' cannot be made ({}); the mesh is not kept",
                  file.parent_path().string(), ec.message());
        return false;
    }
    // The temporary file sits beside the target, so the rename stays within one file system; the
    // process id keeps two processes from writing the same one.
    std::filesystem::path temp = file;
    temp += fmt::format(".tmp{}", static_cast<long>(::getpid()));
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closed before the test, because a full disk may only show when the buffered bytes are
        // flushed.
        out.close();
        if (!out) {
            log::warn("navigation: cache file '{}' cannot be written; the mesh is not kept", temp.string());
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        log::warn("navigation: cache file '{}' cannot be put in place ({}); the mesh is not kept", file.string(),
                  ec.message());
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

NavMeshPtr read_nav_cache(const std::filesystem::path& file, uint64_t key, NavCacheRead& status, NavBuildOutput& out) {
    out = {};
    status = NavCacheRead::Missing;
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return nullptr;
    // From here each early return reports Damaged; Loaded is set only after the last tile is in.
    status = NavCacheRead::Damaged;
    auto damaged = [&](const char* why) {
        log::warn("navigation: cache file '{}' is damaged ({}); the mesh is built again", file.string(), why);
        return nullptr;
    };
    const std::streamoff end = in.tellg();
    if (end < 0 || static_cast<std::size_t>(end) > kMaxFileSize) return damaged("unreadable size");
    const std::size_t size = static_cast<std::size_t>(end);
    // Also keeps the `size - 8` sums below from wrapping under zero.
    if (size < sizeof(Header) + 8) return damaged("too short");
    std::vector<unsigned char> bytes(size);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    if (!in) return damaged("unreadable");

    uint64_t check = 0;
    std::memcpy(&check, bytes.data() + size - 8, 8);
    if (nav_hash(bytes.data(), size - 8, key) != check) {
        // Either altered, or whole but written for another key (a renamed or stale file).
        Header h{};
        std::memcpy(&h, bytes.data(), sizeof(Header));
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
    std::size_t at = sizeof(Header);
    for (uint32_t t = 0; t < h.tile_count; ++t) {
        if (at + 8 > size - 8) return damaged("tile list cut short");
        uint32_t n = 0;
        std::memcpy(&n, bytes.data() + at, 4);
        // Compared against `size - 8` because the last 8 bytes are the checksum, not tile data.
        if (n == 0 || at + 8 + n > size - 8) return damaged("tile list cut short");
        auto* data = static_cast<unsigned char*>(dtAlloc(n, DT_ALLOC_PERM));
        if (!data) return damaged("out of memory");
        std::memcpy(data, bytes.data() + at + 8, n);
        // On success the mesh owns the data and frees it with itself; on failure it is still ours,
        // hence the dtFree.
        if (dtStatusFailed(mesh->addTile(data, static_cast<int>(n), DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(data);
            return damaged("tile refused");
        }
        const auto* tile_header = reinterpret_cast<const dtMeshHeader*>(data);
        ++out.tiles;
        out.polygons += tile_header->polyCount;
        out.bytes += n;
        at += 8 + padded(n);
    }
    status = NavCacheRead::Loaded;
    return mesh;
}

}  // namespace engine
