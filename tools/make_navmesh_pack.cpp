// Packs navigation meshes from the game's mesh cache into the pack the game ships:
//   make_navmesh_pack OUT.pack CACHE_FILE...
// Each cache file is named by its content key (as the game writes it); scripts/bake-navmesh
// runs the game to fill a cache and then this.
#include "engine/nav/nav_cache.h"

#include <DetourNavMesh.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: make_navmesh_pack OUT.pack CACHE_FILE...\n", stderr);
        return 2;
    }
    std::vector<engine::NavMeshPtr> meshes;
    std::vector<std::pair<uint64_t, const dtNavMesh*>> keyed;
    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path file = argv[i];
        const std::string stem = file.stem().string();
        std::size_t used = 0;
        uint64_t key = 0;
        try {
            key = std::stoull(stem, &used, 16);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used != stem.size() || stem.size() != 16) {
            std::fprintf(stderr, "%s: not named by a mesh key (16 hex digits)\n", argv[i]);
            return 1;
        }
        engine::NavCacheRead status;
        engine::NavBuildOutput out;
        meshes.push_back(engine::read_nav_cache(file, key, status, out));
        if (!meshes.back()) {
            std::fprintf(stderr, "%s: not a readable mesh\n", argv[i]);
            return 1;
        }
        keyed.emplace_back(key, meshes.back().get());
    }
    return engine::write_nav_pack(argv[1], keyed) ? 0 : 1;
}
