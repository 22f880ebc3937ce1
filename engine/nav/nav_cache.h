// Navigation meshes kept in files: the cache (a built mesh in a file named by its content
// key, so that the next load of the same scene reads it instead of building it again) and
// the pack the game ships (the meshes of its own scenes, baked ahead, tiles they share kept once).
#pragma once

#include "engine/nav/nav_mesh_build.h"

#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

namespace engine {

enum class NavCacheRead { Loaded, Missing, Damaged };

// The file of a key inside a cache folder.
std::filesystem::path nav_cache_file(const std::filesystem::path& dir, uint64_t key);

// Writes the mesh's tiles for `key`, through a temporary file renamed into place so that a
// crash never leaves half a file; false (logged) when the folder or file cannot be written.
bool write_nav_cache(const std::filesystem::path& file, uint64_t key, const dtNavMesh& mesh);

// Reads the mesh written for `key`. A missing file gives Missing; a short, altered or
// foreign file, or one written for another key, gives Damaged (logged). Never trusts the
// file's contents before its checksum has matched.
NavMeshPtr read_nav_cache(const std::filesystem::path& file, uint64_t key, NavCacheRead& status, NavBuildOutput& out);

// Writes the meshes, each under its key, into one pack (through a temporary file, as the
// cache is written); false (logged) when it cannot be written.
bool write_nav_pack(const std::filesystem::path& file,
                    const std::vector<std::pair<uint64_t, const dtNavMesh*>>& meshes);

// Reads the mesh of `key` from a pack. A missing file, or a pack without that key, gives
// Missing; a short, altered or foreign file gives Damaged (logged).
NavMeshPtr read_nav_pack(const std::filesystem::path& file, uint64_t key, NavCacheRead& status, NavBuildOutput& out);

}  // namespace engine
