/*
 * Turns triangles and solid volumes into a tiled Detour navigation mesh by way of Recast, and
 * computes the hashes that name and check a stored mesh. The build converts the settings to voxel
 * units, shifts a copy of the geometry down, lays a tile grid over its bounds and sorts the
 * triangles into the tiles they touch. Each tile then runs through the Recast stages on its own
 * and, if any ground is left, joins the mesh. Tiles share only read-only input, the log context
 * and scratch lists, so a tile that fails leaves a hole without ending the build.
 */
#include "engine/nav/nav_mesh_build.h"

#include "engine/log/log.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

// Detour allocates the mesh, so Detour must free it; this also frees tiles added with
// DT_TILE_FREE_DATA.
void NavMeshDeleter::operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }

// Takes the vertices from `first` to the end of the list as one solid, and keeps their height
// range and convex outline seen from above. Call it after a solid's vertices are appended and
// before the next solid's. The points are copied because sorting them in place would break the
// triangle indices. Nothing is added when no vertices follow `first`.
void NavGeometry::add_volume(std::size_t first) {
    if (first >= vertices.size()) return;
    std::vector<glm::vec3> pts(vertices.begin() + static_cast<std::ptrdiff_t>(first), vertices.end());
    NavVolume v;
    v.min_y = INFINITY;
    v.max_y = -INFINITY;
    for (const glm::vec3& p : pts) {
        v.min_y = std::min(v.min_y, p.y);
        v.max_y = std::max(v.max_y, p.y);
    }
    // Monotone chain hull in x-z; Recast wants the footprint's points in order either way round.
    std::sort(pts.begin(), pts.end(),
              [](const glm::vec3& a, const glm::vec3& b) { return a.x < b.x || (a.x == b.x && a.z < b.z); });
    // Twice the signed area of o, a, b in x-z. For (0,0), (1,0), (1,1) it is 1, a proper corner;
    // for (0,0), (1,0), (2,0) it is 0, so the middle point is popped as lying on the edge.
    auto cross = [](const glm::vec3& o, const glm::vec3& a, const glm::vec3& b) {
        return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x);
    };
    // Room for both chains: each pushes a point at most once.
    std::vector<glm::vec3> hull(pts.size() * 2);
    std::size_t k = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
        hull[k++] = pts[i];
    }
    // The return chain starts at the last point but one, as the last is already on the hull;
    // `lower` keeps it from popping points of the first chain.
    for (std::size_t i = pts.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
        hull[k++] = pts[i];
    }
    // The start point is counted twice, so a triangle gives k = 4, while points on one line end
    // with k = 3. The resize below drops the repeat.
    if (k < 4) return;  // flat from above: no inside
    hull.resize(k - 1);
    // Height is carried by min_y and max_y alone; the outline is used only in x-z.
    for (glm::vec3& p : hull) p.y = 0;
    v.footprint = std::move(hull);
    volumes.push_back(std::move(v));
}

namespace {

// Bumped whenever the build or the tile layout changes, so that old cache files miss.
constexpr uint32_t kBuildFormat = 1;

// Recast's errors and warnings go to the engine log.
class RecastLog : public rcContext {
public:
    RecastLog() : rcContext(true) {}

protected:
    // `len` is clamped at zero because a negative length would become a huge size_t.
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_PROGRESS) return;
        log::warn("navigation: recast: {}", std::string_view(msg, static_cast<std::size_t>(std::max(0, len))));
    }
};

// Recast objects need their own free functions. Held in unique_ptrs with these deleters, they are
// released on each early return of build_tile.
struct HeightfieldDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// Triangles of the geometry listed per tile (compressed rows: tile t owns
// tris[start[t] .. start[t + 1])), each triangle counted in every tile its bounds touch.
struct TileBuckets {
    // One entry more than there are tiles, so that start[t + 1] also exists for the last tile.
    std::vector<int> start;
    std::vector<int> tris;
};

// Counts first, then fills, so all lists fit in one array. Per-tile counts of 2, 0 and 1 are
// stored one place up as {0, 2, 0, 1} and summed to {0, 2, 2, 3}: tile 0 owns entries 0 and 1,
// tile 1 none, tile 2 entry 2.
TileBuckets bucket_triangles(const NavGeometry& g, const float* bmin, int tiles_x, int tiles_z, float tile_world,
                             float border_world) {
    TileBuckets b;
    const int tri_count = static_cast<int>(g.indices.size() / 3);
    std::vector<int> range(static_cast<std::size_t>(tri_count) * 4);
    b.start.assign(static_cast<std::size_t>(tiles_x * tiles_z) + 1, 0);
    // The clamp matters at the far edge: with 10 m tiles and two of them, a point 20 m from the
    // origin gives floor 2, which is pulled back to tile 1.
    auto tile_of = [&](float v, float origin, int count) {
        return std::clamp(static_cast<int>(std::floor((v - origin) / tile_world)), 0, count - 1);
    };
    for (int t = 0; t < tri_count; ++t) {
        const glm::vec3& a = g.vertices[static_cast<std::size_t>(g.indices[3 * t])];
        const glm::vec3& c = g.vertices[static_cast<std::size_t>(g.indices[3 * t + 1])];
        const glm::vec3& d = g.vertices[static_cast<std::size_t>(g.indices[3 * t + 2])];
        int* r = &range[static_cast<std::size_t>(t) * 4];
        // Widened by the border because each tile also voxelizes a strip of its neighbours. With
        // 10 m tiles and a 1 m border, a triangle from x = 10.5 to 12 reaches from 9.5 to 13 and
        // is listed in tiles 0 and 1.
        r[0] = tile_of(std::min({a.x, c.x, d.x}) - border_world, bmin[0], tiles_x);
        r[1] = tile_of(std::max({a.x, c.x, d.x}) + border_world, bmin[0], tiles_x);
        r[2] = tile_of(std::min({a.z, c.z, d.z}) - border_world, bmin[2], tiles_z);
        r[3] = tile_of(std::max({a.z, c.z, d.z}) + border_world, bmin[2], tiles_z);
        for (int z = r[2]; z <= r[3]; ++z)
            for (int x = r[0]; x <= r[1]; ++x) ++b.start[static_cast<std::size_t>(z * tiles_x + x) + 1];
    }
    for (std::size_t k = 1; k < b.start.size(); ++k) b.start[k] += b.start[k - 1];
    b.tris.resize(static_cast<std::size_t>(b.start.back()));
    // Write positions that advance as triangles are stored; a copy, since `start` itself must keep
    // the row beginnings.
    std::vector<int> fill(b.start.begin(), b.start.end() - 1);
    for (int t = 0; t < tri_count; ++t) {
        const int* r = &range[static_cast<std::size_t>(t) * 4];
        for (int z = r[2]; z <= r[3]; ++z)
            for (int x = r[0]; x <= r[1]; ++x)
                b.tris[static_cast<std::size_t>(fill[static_cast<std::size_t>(z * tiles_x + x)]++)] = t;
    }
    return b;
}

// Scratch lists reused from tile to tile.
struct TileScratch {
    std::vector<int> tris;
    std::vector<unsigned char> areas;
};

// One tile's Detour data (dtAlloc'ed), or nullptr when the tile has no walkable ground.
unsigned char* build_tile(RecastLog& ctx, const NavGeometry& g, const TileBuckets& buckets, const NavBuildSettings& s,
                          const rcConfig& base, int tx, int tz, int tiles_x, TileScratch& scratch, int& data_size,
                          int& polygons) {
    // Set before any return, so a nullptr result comes with zero counts unless Detour's own step
    // fails.
    data_size = 0;
    polygons = 0;
    const std::size_t tile = static_cast<std::size_t>(tz * tiles_x + tx);
    const int first = buckets.start[tile], last = buckets.start[tile + 1];
    if (first == last) return nullptr;

    // Only x and z are narrowed to the tile. The vertical range stays that of the whole geometry,
    // so heights are rounded alike in all tiles.
    rcConfig cfg = base;
    const float tile_world = static_cast<float>(cfg.tileSize) * cfg.cs;
    // With 64 cells of 0.25 m a tile is 16 m wide, so tx = 2 spans 32 to 48 m from the origin. A
    // border of 5 cells widens that to 30.75 to 49.25 m, which is the 74 cells of cfg.width.
    cfg.bmin[0] = base.bmin[0] + static_cast<float>(tx) * tile_world;
    cfg.bmin[2] = base.bmin[2] + static_cast<float>(tz) * tile_world;
    cfg.bmax[0] = cfg.bmin[0] + tile_world;
    cfg.bmax[2] = cfg.bmin[2] + tile_world;
    cfg.bmin[0] -= static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmin[2] -= static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmax[0] += static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmax[2] += static_cast<float>(cfg.borderSize) * cfg.cs;

    std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return nullptr;

    const int count = last - first;
    scratch.tris.resize(static_cast<std::size_t>(count) * 3);
    // Must be cleared for each tile: Recast marks the walkable triangles but leaves the entries of
    // steep ones as they were.
    scratch.areas.assign(static_cast<std::size_t>(count), 0);
    for (int k = 0; k < count; ++k) {
        const int t = buckets.tris[static_cast<std::size_t>(first + k)];
        for (int c = 0; c < 3; ++c)
            scratch.tris[static_cast<std::size_t>(3 * k + c)] = g.indices[static_cast<std::size_t>(3 * t + c)];
    }
    // Recast reads the vertices as a flat float array, which relies on glm::vec3 being three
    // packed floats. The whole array is passed, so the indices need no renumbering.
    const float* verts = &g.vertices[0].x;
    const int nverts = static_cast<int>(g.vertices.size());
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nverts, scratch.tris.data(), count,
                            scratch.areas.data());
    if (!rcRasterizeTriangles(&ctx, verts, nverts, scratch.tris.data(), scratch.areas.data(), count, *solid,
                              cfg.walkableClimb))
        return nullptr;

    // Low ledges are stepped over; the rims of drops and spans without head room are not ground.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    // Must follow the low-obstacle filter, which could otherwise make ledge spans walkable again.
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) return nullptr;
    // The compact field replaces it from here on; freeing it now lowers the tile's peak memory.
    solid.reset();
    // Ground inside solids is closed off, their tops kept (a low box is a step up).
    const float climb = static_cast<float>(cfg.walkableClimb) * cfg.ch;
    for (const NavVolume& v : g.volumes) {
        // Bounding rectangle of the outline, used to skip volumes that do not reach this tile with
        // its border.
        float lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
        for (const glm::vec3& p : v.footprint) {
            lo[0] = std::min(lo[0], p.x), lo[1] = std::min(lo[1], p.z);
            hi[0] = std::max(hi[0], p.x), hi[1] = std::max(hi[1], p.z);
        }
        if (hi[0] < cfg.bmin[0] || lo[0] > cfg.bmax[0] || hi[1] < cfg.bmin[2] || lo[1] > cfg.bmax[2]) continue;
        // The lower limit reaches one climb below the solid, to catch the floor it stands on; the
        // upper one stops 1.5 voxels short of its top. With 0.2 m voxels and a climb of 0.4 m, a
        // solid from 0 to 1 m closes heights from -0.4 to 0.7 m and leaves its top walkable.
        rcMarkConvexPolyArea(&ctx, &v.footprint[0].x, static_cast<int>(v.footprint.size()), v.min_y - climb,
                             v.max_y - 1.5f * cfg.ch, RC_NULL_AREA, *chf);
    }
    // Comes after the volumes are marked, so that the agent's radius is kept from them as well as
    // from the edges of the ground.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return nullptr;
    // Layer partitioning: near the watershed's polygons on open ground at two thirds of its
    // cost, and it never makes the overlapping regions that watershed can within small tiles.
    if (!rcBuildLayerRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea)) return nullptr;

    std::unique_ptr<rcContourSet, ContourDeleter> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) return nullptr;
    // An ordinary outcome, such as a tile with only steep ground, so nothing is logged.
    if (cset->nconts == 0) return nullptr;

    std::unique_ptr<rcPolyMesh, PolyMeshDeleter> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return nullptr;
    std::unique_ptr<rcPolyMeshDetail, DetailDeleter> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return nullptr;
    chf.reset();
    cset.reset();
    if (pmesh->npolys == 0) return nullptr;

    // Detour's standard filter accepts a polygon only if it has one of the wanted flags, so one
    // with flags 0 cannot be walked.
    for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kNavPolyWalk : 0;

    dtNavMeshCreateParams p{};
    p.verts = pmesh->verts;
    p.vertCount = pmesh->nverts;
    p.polys = pmesh->polys;
    p.polyAreas = pmesh->areas;
    p.polyFlags = pmesh->flags;
    p.polyCount = pmesh->npolys;
    p.nvp = pmesh->nvp;
    p.detailMeshes = dmesh->meshes;
    p.detailVerts = dmesh->verts;
    p.detailVertsCount = dmesh->nverts;
    p.detailTris = dmesh->tris;
    p.detailTriCount = dmesh->ntris;
    // These three are in metres, from the settings; the values of the same names in cfg are voxel
    // counts.
    p.walkableHeight = s.agent_height;
    p.walkableRadius = s.agent_radius;
    p.walkableClimb = s.agent_max_climb;
    p.tileX = tx;
    // Detour calls the second grid axis y; in the world it is z.
    p.tileY = tz;
    p.tileLayer = 0;
    // Recast has already taken the border off these bounds, so neighbouring tiles meet edge to
    // edge and can be linked.
    rcVcopy(p.bmin, pmesh->bmin);
    rcVcopy(p.bmax, pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    if (!dtCreateNavMeshData(&p, &data, &data_size)) {
        log::warn("navigation: tile ({}, {}) could not be made into Detour data ({} vertices, {} polygons)", tx, tz,
                  pmesh->nverts, pmesh->npolys);
        return nullptr;
    }
    // The caller now owns `data` and must pass it to the mesh or release it with dtFree.
    polygons = pmesh->npolys;
    return data;
}

// The smallest number of bits whose power of two is at least `count`: 1 gives 0, 5 gives 3, 8
// gives 3.
int bits_for(int count) {
    int bits = 0;
    while ((1 << bits) < count) ++bits;
    return bits;
}

}  // namespace

// Gives nullptr for empty input, too many tiles, a failed setup or no walkable tile; otherwise the
// mesh holds at least one tile. The caller's geometry is left unchanged, as the shift is done on a
// copy.
NavMeshPtr build_nav_mesh(const NavGeometry& geometry, const NavBuildSettings& s, NavBuildOutput& out) {
    out = {};
    if (geometry.indices.size() < 3 || geometry.vertices.empty()) return nullptr;

    rcConfig cfg{};
    // The lower limits keep the divisions below from dividing by zero.
    cfg.cs = std::max(0.01f, s.cell_size);
    cfg.ch = std::max(0.01f, s.cell_height);
    cfg.walkableSlopeAngle = std::clamp(s.agent_max_slope, 0.0f, 89.0f);
    // Height and radius round up and climb rounds down, so the voxel agent is never smaller or
    // more able than the real one. With 0.2 m voxels a height of 1.9 m is 9.5, taken as 10, and a
    // climb of 0.5 m is 2.5, taken as 2.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agent_height / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agent_max_climb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agent_radius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(s.edge_max_length / cfg.cs);
    cfg.maxSimplificationError = s.edge_max_error;
    // The setting is a side length in cells and Recast wants an area: 8 becomes 64 cells.
    cfg.minRegionArea = static_cast<int>(s.min_region_size * s.min_region_size);
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.tileSize = std::clamp(s.tile_size, 16, 512);
    cfg.borderSize = cfg.walkableRadius + 3;  // room for the erosion and the region borders
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.width;
    // Recast takes either 0, meaning no extra height samples, or at least 0.9 cells.
    cfg.detailSampleDist = s.detail_sample_distance < 0.9f ? 0 : cfg.cs * s.detail_sample_distance;
    cfg.detailSampleMaxError = cfg.ch * s.detail_sample_max_error;

    // Recast rounds the top of the ground up to the next voxel, and to at least one voxel
    // above the bottom of the field: lowered by a voxel, the mesh lies on the ground, not above it.
    NavGeometry g = geometry;
    for (glm::vec3& v : g.vertices) v.y -= cfg.ch;
    for (NavVolume& v : g.volumes) {
        v.min_y -= cfg.ch;
        v.max_y -= cfg.ch;
    }
    // Measured after the shift, so the field's bottom moves down too. With 0.2 m voxels, lowest
    // ground at 0 goes to -0.2, and the voxel above that bottom puts the mesh back at 0.
    rcCalcBounds(&g.vertices[0].x, static_cast<int>(g.vertices.size()), cfg.bmin, cfg.bmax);
    // The tallest height a span can store; with Recast's usual 13 bits that is 8191 voxels, or
    // about 1638 m at 0.2 m each. Taller geometry only warns, and the build goes on.
    const float reach = static_cast<float>((1 << RC_SPAN_HEIGHT_BITS) - 1) * cfg.ch;
    if (cfg.bmax[1] - cfg.bmin[1] > reach)
        log::warn(
            "navigation: the walkable geometry is {:.0f} m tall; above {:.0f} m from its lowest point it is left out",
            cfg.bmax[1] - cfg.bmin[1], reach);
    int grid_w = 0, grid_h = 0;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &grid_w, &grid_h);
    // Division rounded up: 130 cells in tiles of 64 give 193 / 64 = 3. Geometry with no width
    // still gets one tile.
    const int tiles_x = std::max(1, (grid_w + cfg.tileSize - 1) / cfg.tileSize);
    const int tiles_z = std::max(1, (grid_h + cfg.tileSize - 1) / cfg.tileSize);
    // Detour's 32-bit references share 22 bits between the tile and the polygon index.
    const int tile_bits = bits_for(tiles_x * tiles_z);
    // Beyond 14 tile bits, or 16384 tiles, fewer than 8 bits would be left to number the polygons
    // of a tile.
    if (tile_bits > 14) {
        log::error("navigation: the walkable area needs {} × {} tiles, more than a mesh can hold; no mesh built",
                   tiles_x, tiles_z);
        return nullptr;
    }
    const float tile_world = static_cast<float>(cfg.tileSize) * cfg.cs;

    dtNavMeshParams params{};
    // The same corner build_tile measures tx and tz from; if the two differed, tiles would not lie
    // where Detour looks for them.
    rcVcopy(params.orig, cfg.bmin);
    params.tileWidth = tile_world;
    params.tileHeight = tile_world;
    // The two limits share the 22 bits: 16 tiles take 4 and leave 18, so 262144 polygons a tile.
    // The other 10 bits are the least Detour accepts for its salt, and with more than 22 here init
    // would fail.
    params.maxTiles = 1 << tile_bits;
    params.maxPolys = 1 << (22 - tile_bits);
    NavMeshPtr mesh(dtAllocNavMesh());
    if (!mesh || dtStatusFailed(mesh->init(&params))) {
        log::error("navigation: the Detour mesh could not be set up");
        return nullptr;
    }

    const TileBuckets buckets =
        bucket_triangles(g, cfg.bmin, tiles_x, tiles_z, tile_world, static_cast<float>(cfg.borderSize) * cfg.cs);
    RecastLog ctx;
    TileScratch scratch;
    for (int tz = 0; tz < tiles_z; ++tz) {
        for (int tx = 0; tx < tiles_x; ++tx) {
            int size = 0, polys = 0;
            unsigned char* data = build_tile(ctx, g, buckets, s, cfg, tx, tz, tiles_x, scratch, size, polys);
            if (!data) continue;
            // Polygon numbers past the limit would not fit their bits in a reference.
            if (polys > params.maxPolys) {
                log::warn("navigation: tile ({}, {}) has {} polygons, more than {}; left out", tx, tz, polys,
                          params.maxPolys);
                dtFree(data);
                continue;
            }
            // The mesh takes ownership of the data only when this succeeds.
            if (dtStatusFailed(mesh->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) {
                dtFree(data);
                continue;
            }
            ++out.tiles;
            out.polygons += polys;
            out.bytes += static_cast<std::size_t>(size);
        }
    }
    // The empty mesh is freed by its deleter on the way out.
    if (out.tiles == 0) return nullptr;
    return mesh;
}

// Depends on the bytes, their count and the seed, so passing one result as the next seed chains
// several blocks. A size of 0 reads nothing from `data`. Changing any step alters the names and
// checksums of stored meshes. Words are read in the machine's byte order.
uint64_t nav_hash(const void* data, std::size_t size, uint64_t seed) {
    // Four independent multiply-rotate lanes over 8-byte words, then the tail byte by byte:
    // several gigabytes a second, so hashing a large terrain costs little next to reading it.
    constexpr uint64_t k1 = 0x9E3779B185EBCA87ull, k2 = 0xC2B2AE3D27D4EB4Full, k3 = 0x165667B19E3779F9ull;
    auto rotl = [](uint64_t x, int r) { return (x << r) | (x >> (64 - r)); };
    auto round = [&](uint64_t acc, uint64_t w) { return rotl(acc + w * k2, 31) * k1; };
    const auto* p = static_cast<const unsigned char*>(data);
    // Different starting values, so the same word does not act alike in each lane.
    uint64_t lane[4] = {seed + k1 + k2, seed + k2, seed, seed - k1};
    std::size_t i = 0;
    // For 45 bytes, the lanes take 32, the word loop below takes 8 and the byte loop the last 5.
    for (; i + 32 <= size; i += 32)
        for (int l = 0; l < 4; ++l) {
            uint64_t w;
            // Copied rather than read through a pointer, since `data` need not be aligned to 8
            // bytes.
            std::memcpy(&w, p + i + 8 * l, 8);
            lane[l] = round(lane[l], w);
        }
    // Under 32 bytes the lanes still hold their starting values, so the seed reaches the result
    // either way.
    uint64_t h = rotl(lane[0], 1) + rotl(lane[1], 7) + rotl(lane[2], 12) + rotl(lane[3], 18);
    for (uint64_t l : lane) h = (h ^ round(0, l)) * k1 + k3;
    h += static_cast<uint64_t>(size);
    for (; i + 8 <= size; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = rotl(h ^ round(0, w), 27) * k1 + k3;
    }
    for (; i < size; ++i) h = rotl(h ^ (p[i] * k3), 11) * k1;
    // Final mixing: each shift folds high bits into low ones, so a late change spreads over the
    // whole value.
    h ^= h >> 33;
    h *= k2;
    h ^= h >> 29;
    h *= k3;
    h ^= h >> 32;
    return h;
}

// Each block's hash seeds the next, so the order of the calls is part of the key: reordering them
// gives every scene a new one.
uint64_t nav_content_key(const NavGeometry& g, const NavBuildSettings& s) {
    // Hashed first, so a new build format, Detour tile version or reference size changes the key
    // even for the same scene.
    const uint32_t format[3] = {kBuildFormat, static_cast<uint32_t>(DT_NAVMESH_VERSION),
                                static_cast<uint32_t>(sizeof(dtPolyRef))};
    uint64_t h = nav_hash(format, sizeof(format), 0);
    // Field by field: the struct's padding bytes are not part of the content.
    const float fields[] = {s.agent_radius,
                            s.agent_height,
                            s.agent_max_climb,
                            s.agent_max_slope,
                            s.cell_size,
                            s.cell_height,
                            static_cast<float>(s.tile_size),
                            s.min_region_size,
                            s.edge_max_length,
                            s.edge_max_error,
                            s.detail_sample_distance,
                            s.detail_sample_max_error};
    // An array of floats has no padding, so hashing it as raw bytes is well defined. A new setting
    // that affects the mesh has to be added here too, or changing it would find the old mesh.
    h = nav_hash(fields, sizeof(fields), h);
    h = nav_hash(g.vertices.data(), g.vertices.size() * sizeof(glm::vec3), h);
    h = nav_hash(g.indices.data(), g.indices.size() * sizeof(int), h);
    return h;
}

}  // namespace engine
