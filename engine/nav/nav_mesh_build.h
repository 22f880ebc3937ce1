// Building a tiled Detour navigation mesh from world triangles with Recast, and the
// 64-bit content hash that keys the mesh cache.
#pragma once

#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class dtNavMesh;

namespace engine {

// What the mesh is built for and how finely; every field is part of the cache key.
struct NavBuildSettings {
    float agent_radius = 0.5f;          // m, walls are kept this far away
    float agent_height = 2;             // m, of free space above the ground
    float agent_max_climb = 0.6f;       // m, the highest step walked up
    float agent_max_slope = 45;         // degrees, the steepest ground walked on
    float cell_size = 0.3f;             // m, horizontal voxel size
    float cell_height = 0.1f;           // m, vertical voxel size
    int tile_size = 64;                 // cells along a tile's side
    float min_region_size = 8;          // cells, smaller islands are dropped
    float edge_max_length = 12;         // m, of an outline edge
    float edge_max_error = 1.3f;        // cells, of the simplified outline
    float detail_sample_distance = 6;   // cells between height samples of the detail mesh
    float detail_sample_max_error = 1;  // cell heights the detail mesh may be off by
};

// A closed solid (a box, or the box hull of a sphere or capsule): a convex footprint
// extruded from min_y to max_y. Ground inside it is not walkable, since Recast sees only
// surfaces and would find room to stand between a tall box's bottom and its top.
struct NavVolume {
    std::vector<glm::vec3> footprint;  // convex, in x and z (y unused)
    float min_y = 0, max_y = 0;
};

// World triangles gathered for a build.
struct NavGeometry {
    std::vector<glm::vec3> vertices;
    std::vector<int> indices;  // three a triangle
    std::vector<NavVolume> volumes;

    // Adds the convex hull, seen from above, of vertices[first..] as a solid volume.
    void add_volume(std::size_t first);
};

// What a build produced.
struct NavBuildOutput {
    int tiles = 0;
    int polygons = 0;
    std::size_t bytes = 0;  // of tile data
};

struct NavMeshDeleter {
    void operator()(dtNavMesh* mesh) const;
};
using NavMeshPtr = std::unique_ptr<dtNavMesh, NavMeshDeleter>;

// Polygon flag of walkable ground (the crowd's and the queries' filters include it).
inline constexpr unsigned short kNavPolyWalk = 1;

// Builds the mesh; nullptr when the geometry has nothing walkable or Recast fails (logged).
// Single-threaded: one tile after another.
NavMeshPtr build_nav_mesh(const NavGeometry& geometry, const NavBuildSettings& settings, NavBuildOutput& output);

// A fast 64-bit hash of bytes, chained through `seed` to hash several blocks as one key.
uint64_t nav_hash(const void* data, std::size_t size, uint64_t seed);

// The cache key of a build: the geometry, the settings and the mesh format.
uint64_t nav_content_key(const NavGeometry& geometry, const NavBuildSettings& settings);

}  // namespace engine
