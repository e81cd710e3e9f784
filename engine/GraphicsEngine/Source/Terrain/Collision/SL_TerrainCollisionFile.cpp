// The terrain collision's files: the whole-terrain in-place image and the per-tile stream files.
#include "SL_TerrainCollision.h"

#include "InPlaceData/CR_InPlaceData.h"
#include "InPlaceData/CR_RelPtr.h"
#include "Memory/MEM_PoolTable.h"
#include "SL_CollisionArrayLoader.h"
#include "SL_TerrainCullRecords.h"
#include "Tracing/CR_Log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace
{
// The file layouts: the 48-byte tile record and the 32-byte root.
using slTcfTile = slTerrainCollisionTileRecord;

// Read in place by CreateFromImage, so it has to match the image byte for byte: 20 bytes of plain
// fields, a 4-byte relative pointer and two 4-byte run-time words make 32. Moving or widening a
// field breaks existing images.
struct slTcfRoot
{
    uint32_t version;
    uint16_t tilesX;
    // Whole tiles from the grid's first corner to the frame's zero: 4 with a tile size of 50 puts
    // the origin at -200.
    uint16_t tileOffsetX;
    uint16_t tilesZ;
    uint16_t tileOffsetZ;
    float tileSize;
    // Written by Save but not used on loading, where the maximum is taken from the tiles that were
    // accepted.
    float maxHeight;
    // Leads to tilesX x tilesZ relative pointers, row by row; a null entry is a hole.
    crRelPtr<crRelPtr<slTcfTile>> tiles;
    uint32_t image;        // run time only
    uint32_t hiResLoader;  // run time only
};
static_assert(sizeof(slTcfRoot) == 32);

constexpr uint32_t slTcf_Version = 2;
// The byte-order flag, four 16-bit values and the six floats of the box: 1 + 8 + 24 = 33.
constexpr size_t slTcf_TileHeaderBytes = 33;
// A triangle corner with this value names no vertex and passes the check; other corners must be
// below the vertex count.
constexpr uint16_t slTcf_NoVertex = 0xFFFF;

// A node's links and a triangle's corners name entries that exist.
bool slTcf_TileIsSound(uint16_t nodeCount, uint16_t triangleCount, uint16_t vertexCount, uint16_t firstLeaf,
                       const slTerrainCollisionNode* nodes, const slTerrainCollisionTriangle* triangles,
                       const slTerrainCollisionVertex* vertices)
{
    // The two may be equal: one node with first leaf 1 is a tile made of a single leaf.
    if (firstLeaf > nodeCount)
        return false;
    for (uint32_t n = 0; n < nodeCount; ++n)
    {
        // Decides whether a node's links mean nodes or triangles, and so which count limits them.
        // With 7 nodes and first leaf 3, nodes 0 to 2 link to nodes and 3 to 6 to triangles. A
        // lone node counts as a leaf unless the first leaf is 0.
        const bool internal = (nodeCount > 1 && n < firstLeaf) || (n == 0 && firstLeaf == 0);
        const uint16_t limit = internal ? nodeCount : triangleCount;
        for (uint16_t link : nodes[n].children)
            if (link >= limit && !(internal && link == 0))
                return false;
        // An inner link back to itself or upwards would loop.
        if (internal)
            for (uint16_t link : nodes[n].children)
                if (link != 0 && link <= n)
                    return false;
        // Comparisons with NaN come out false, so one bad sphere could decide a whole subtree
        // wrongly.
        for (float v : {nodes[n].centre[0], nodes[n].centre[1], nodes[n].centre[2], nodes[n].radiusSquared})
            if (!std::isfinite(v))
                return false;
    }
    for (uint32_t t = 0; t < triangleCount; ++t)
        for (uint16_t v : triangles[t].vertices)
            if (v != slTcf_NoVertex && v >= vertexCount)
                return false;
    for (uint32_t v = 0; v < vertexCount; ++v)
        if (!std::isfinite(vertices[v].x) || !std::isfinite(vertices[v].y) || !std::isfinite(vertices[v].z))
            return false;
    return true;
}

// Fills the tile from arrays that were checked.
bool slTcf_FillTile(slTerrainCollisionTile* tile, uint16_t nodeCount, uint16_t triangleCount, uint16_t vertexCount,
                    uint16_t firstLeaf, const float boxMin[3], const float boxMax[3],
                    const slTerrainCollisionNode* nodes, const slTerrainCollisionTriangle* triangles,
                    const slTerrainCollisionVertex* vertices)
{
    maAlignedBox box;
    box.min = maVector3D(boxMin[0], boxMin[1], boxMin[2]);
    box.max = maVector3D(boxMax[0], boxMax[1], boxMax[2]);
    // Gives the tile its arrays, so it has to come before the pointers are fetched for the copies.
    if (!tile->Initialise(nodeCount, triangleCount, vertexCount, box))
        return false;
    tile->SetFirstLeaf(firstLeaf);
    // Guarded because memcpy with a null pointer is undefined even for zero bytes, and an empty
    // array may have no storage. The structs are copied whole, so their layout in memory has to
    // stay that of the image.
    if (nodeCount > 0)
        std::memcpy(tile->GetNodes(), nodes, size_t(nodeCount) * sizeof(*nodes));
    if (triangleCount > 0)
        std::memcpy(tile->GetTriangles(), triangles, size_t(triangleCount) * sizeof(*triangles));
    if (vertexCount > 0)
        std::memcpy(tile->GetVertices(), vertices, size_t(vertexCount) * sizeof(*vertices));
    return true;
}

// Reads little- or big-endian values from a byte range; any read past the end fails the reader.
class slTcfReader
{
public:
    // swap selects big-endian input. Values are put together by shifts, so the result doesn't
    // depend on the machine's own byte order. The bytes are borrowed and must outlive the reader.
    slTcfReader(const uint8_t* data, size_t size, bool swap) : m_data(data), m_size(size), m_swap(swap) {}
    bool U16(uint16_t* out)
    {
        // The bytes 01 02 read as 0x0102 = 258 with swap and as 0x0201 = 513 without.
        uint8_t b[2];
        if (!Bytes(b, 2))
            return false;
        *out = m_swap ? uint16_t(b[0] << 8 | b[1]) : uint16_t(b[1] << 8 | b[0]);
        return true;
    }
    bool U32(uint32_t* out)
    {
        uint8_t b[4];
        if (!Bytes(b, 4))
            return false;
        *out = m_swap ? uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]
                      : uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
        return true;
    }
    bool F32(float* out)
    {
        uint32_t bits;
        if (!U32(&bits))
            return false;
        // Copies the bit pattern. A cast would convert the integer's value, and reading through a
        // float pointer would break the aliasing rules.
        std::memcpy(out, &bits, 4);
        return true;
    }
    // Lets ReadTileFile test the size of the body once instead of testing each read.
    size_t Remaining() const { return m_size - m_at; }

private:
    bool Bytes(uint8_t* out, size_t n)
    {
        // Compared by subtraction, which can't wrap because m_at doesn't pass m_size. A failed
        // read consumes nothing and leaves out as it was.
        if (m_size - m_at < n)
            return false;
        std::memcpy(out, m_data + m_at, n);
        m_at += n;
        return true;
    }
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
    bool m_swap;
};

// Appends values in a chosen byte order, the counterpart of slTcfReader. The vector belongs to the
// caller and is not cleared here.
class slTcfWriter
{
public:
    slTcfWriter(std::vector<uint8_t>* out, bool bigEndian) : m_out(out), m_big(bigEndian) {}
    void U8(uint8_t v) { m_out->push_back(v); }
    void U16(uint16_t v)
    {
        // Taken apart low byte first whatever the target; Put turns the order round for
        // big-endian. 258 is {02, 01} here and goes out as 01 02 in big-endian.
        const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        Put(b, 2);
    }
    void U32(uint32_t v)
    {
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        Put(b, 4);
    }
    void F32(float v)
    {
        uint32_t bits;
        // Writes the float's bits, the reverse of slTcfReader::F32, so a value comes back
        // unchanged.
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }

private:
    void Put(const uint8_t* little, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            m_out->push_back(m_big ? little[n - 1 - i] : little[i]);
    }
    std::vector<uint8_t>* m_out;
    bool m_big;
};

// True when [pointer, pointer + bytes) lies inside the image, on a 4-byte boundary.
bool slTcf_Inside(const void* pointer, size_t bytes, const uint8_t* begin, const uint8_t* end)
{
    const uint8_t* p = static_cast<const uint8_t*>(pointer);
    // The length is compared with the room left instead of being added to the pointer, which could
    // run past the address range. p <= end is tested first so that the difference isn't negative.
    return p >= begin && p <= end && size_t(end - p) >= bytes && (reinterpret_cast<uintptr_t>(p) & 3) == 0;
}
}  // namespace

bool slTerrainCollisionTileRecord_Check(const slTerrainCollisionTileRecord* tile, const uint8_t* begin,
                                        const uint8_t* end)
{
    // The record's own counts and pointers may be read only once the record is known to lie in the
    // image.
    if (!slTcf_Inside(tile, sizeof(*tile), begin, end))
        return false;
    // The addresses are only worked out here. Nothing is read through them until the range tests
    // pass, which the && in the return ensures.
    const slTerrainCollisionNode* nodes = tile->nodes.Get();
    const slTerrainCollisionTriangle* triangles = tile->triangles.Get();
    const slTerrainCollisionVertex* vertices = tile->vertices.Get();
    const bool inside =
        (tile->nodeCount == 0 || slTcf_Inside(nodes, tile->nodeCount * sizeof(*nodes), begin, end)) &&
        (tile->triangleCount == 0 || slTcf_Inside(triangles, tile->triangleCount * sizeof(*triangles), begin, end)) &&
        (tile->vertexCount == 0 || slTcf_Inside(vertices, tile->vertexCount * sizeof(*vertices), begin, end));
    return inside && slTcf_TileIsSound(tile->nodeCount, tile->triangleCount, tile->vertexCount, tile->firstLeafNode,
                                       nodes, triangles, vertices);
}

bool slTerrainFile_ReadWhole(const std::string& path, std::vector<uint8_t>* bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    // Cleared only once the file is open, so a missing file leaves the caller's buffer as it was.
    // After a read error it holds the part read so far.
    bytes->clear();
    uint8_t chunk[65536];
    size_t got;
    // Reads until nothing more comes, without asking for the size first. fread gives 0 both at the
    // end and on an error, so ferror decides afterwards. An empty file counts as read.
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        bytes->insert(bytes->end(), chunk, chunk + got);
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

// Writes through a temporary file renamed over the name, so a failed save leaves the old file.
bool slTerrainFile_WriteAtomically(const std::string& path, const void* data, size_t size)
{
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        return false;
    // Writing no bytes is valid and makes an empty file.
    bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    // fclose stands first so that it runs after a failed write too. Its result counts because
    // buffered bytes may reach the disk only here.
    ok = std::fclose(file) == 0 && ok;
    if (ok)
        ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    // Leaves no partial temporary behind, whichever step failed.
    if (!ok)
        std::remove(temporary.c_str());
    return ok;
}

// Null for an unknown platform, which Save and SaveHiResChunks take as a refusal. Platforms 1 and
// 2 share an extension, so their images have the same name under one prefix.
const char* slTerrainCollision_PlatformFileExtension(int32_t platform)
{
    switch (platform)
    {
    case 1:
    case 2:
        return ".w32";
    case 3:
        return ".360";
    case 4:
        return ".ps3";
    default:
        return nullptr;
    }
}

// Sets up a grid of holes for the loaders to fill through GetTileSlot. Unlike BuildFromHeights it
// accepts zero tiles. A refusal changes nothing.
bool slTerrainCollision::InitialiseGrid(int32_t tilesX, int32_t tilesZ, float originX, float originZ, float tileSize)
{
    if (tilesX < 0 || tilesZ < 0 || tilesX > int32_t(slTerrain_MaxTilesPerAxis) ||
        tilesZ > int32_t(slTerrain_MaxTilesPerAxis) || !std::isfinite(tileSize) || !(tileSize > 0.0f) ||
        !std::isfinite(originX) || !std::isfinite(originZ))
        return false;
    m_tilesX = tilesX;
    m_tilesZ = tilesZ;
    m_originX = originX;
    m_originZ = originZ;
    m_tileSize = tileSize;
    // The lowest value, so the first tile loaded sets the maximum and later ones can only raise
    // it.
    m_maxHeight = -maFloatMax;
    m_tiles = std::vector<slTerrainCollisionTile>(size_t(tilesX) * size_t(tilesZ));
    return true;
}

// Hands out a hole's slot as well, where GetBaseTile answers null, because holes are what gets
// filled. The pointer holds until m_tiles is replaced. Changing a tile through it doesn't touch
// m_maxHeight.
slTerrainCollisionTile* slTerrainCollision::GetTileSlot(int32_t column, int32_t row)
{
    if (column < 0 || row < 0 || column >= m_tilesX || row >= m_tilesZ)
        return nullptr;
    return &m_tiles[size_t(row) * size_t(m_tilesX) + size_t(column)];
}

// Checks each layer before reading the next: size, header, root, tile array, then tile by tile. A
// failure up to the array rejects the image, while a malformed tile only becomes a hole. The tiles
// get their own copies of the arrays, so the result doesn't depend on the working copy, which is
// freed on return.
slTerrainCollision* slTerrainCollision::CreateFromImage(const void* data, size_t size)
{
    // The header and the root must fit before either is looked at.
    if (data == nullptr || size < crInPlaceData_HeaderSize + sizeof(slTcfRoot) || size > 0x7FFFFFFFu)
    {
        crLog_Error("slTerrainCollision::CreateFromImage - no image (%zu bytes)\n", size);
        return nullptr;
    }
    // Resolve fixes up in place: work on an aligned copy, the caller's bytes stay as they are.
    const size_t words = (size + 15) / 16;
    std::unique_ptr<std::max_align_t[]> copy(new (std::nothrow) std::max_align_t[words]);
    if (copy == nullptr)
        return nullptr;
    uint8_t* begin = reinterpret_cast<uint8_t*>(copy.get());
    std::memcpy(begin, data, size);
    const uint8_t* end = begin + size;
    const crInPlaceDataHeader* header = reinterpret_cast<const crInPlaceDataHeader*>(begin);
    if (!crInPlaceDataHeader::IsCompatible(header) || header->m_alignment > 16)
    {
        crLog_Error("slTerrainCollision::CreateFromImage - not a terrain collision image\n");
        return nullptr;
    }
    const slTcfRoot* root = static_cast<const slTcfRoot*>(crInPlaceDataBuilder::Resolve(begin, size));
    if (root == nullptr || !slTcf_Inside(root, sizeof(slTcfRoot), begin, end))
    {
        crLog_Error("slTerrainCollision::CreateFromImage - the image does not resolve\n");
        return nullptr;
    }
    // Held by a unique_ptr so that the returns below free the half-filled grid; release hands it
    // to the caller at the end.
    auto collision = std::make_unique<slTerrainCollision>();
    collision->m_imageVersion = root->version;
    // The inverse of what Save stores: an offset of 4 tiles of 50 gives -200. Offsets are
    // unsigned, so a loaded origin is never above 0.
    const float originX = -float(root->tileOffsetX) * root->tileSize;
    const float originZ = -float(root->tileOffsetZ) * root->tileSize;
    // InitialiseGrid has the same limit; testing it here gives a message that names the counts.
    if (root->tilesX > slTerrain_MaxTilesPerAxis || root->tilesZ > slTerrain_MaxTilesPerAxis)
    {
        crLog_Error("slTerrainCollision::CreateFromImage - %u x %u tiles, at most %u along an axis\n",
                    unsigned(root->tilesX), unsigned(root->tilesZ), unsigned(slTerrain_MaxTilesPerAxis));
        return nullptr;
    }
    if (!collision->InitialiseGrid(root->tilesX, root->tilesZ, originX, originZ, root->tileSize))
    {
        crLog_Error("slTerrainCollision::CreateFromImage - bad grid (tile size %g)\n", double(root->tileSize));
        return nullptr;
    }
    const size_t count = size_t(root->tilesX) * size_t(root->tilesZ);
    const crRelPtr<slTcfTile>* entries = root->tiles.Get();
    // A grid without tiles needs no array. Otherwise the whole array must lie inside before an
    // entry is read.
    if (count > 0 && (entries == nullptr || !slTcf_Inside(entries, count * sizeof(*entries), begin, end)))
    {
        crLog_Error("slTerrainCollision::CreateFromImage - the tile array lies outside the image\n");
        return nullptr;
    }
    for (size_t i = 0; i < count; ++i)
    {
        const slTcfTile* tile = entries[i].Get();
        if (tile == nullptr)
            continue;
        // Undoes the row-major order: with 3 tiles per row, entry 5 is column 2, row 1. The loop
        // runs only for a count above 0, so tilesX isn't 0 here.
        const int32_t column = int32_t(i % root->tilesX), row = int32_t(i / root->tilesX);
        if (!slTcf_Inside(tile, sizeof(*tile), begin, end))
        {
            crLog_Error("slTerrainCollision::CreateFromImage - tile %d, %d lies outside the image; left out\n", column,
                        row);
            continue;
        }
        const slTerrainCollisionNode* nodes = tile->nodes.Get();
        const slTerrainCollisionTriangle* triangles = tile->triangles.Get();
        const slTerrainCollisionVertex* vertices = tile->vertices.Get();
        if (!slTerrainCollisionTileRecord_Check(tile, begin, end))
        {
            crLog_Error("slTerrainCollision::CreateFromImage - tile %d, %d is malformed; left out\n", column, row);
            continue;
        }
        // The check above has ruled out a malformed tile, so a failure here ends the whole load
        // instead of leaving a hole.
        if (!slTcf_FillTile(collision->GetTileSlot(column, row), tile->nodeCount, tile->triangleCount,
                            tile->vertexCount, tile->firstLeafNode, tile->boxMin, tile->boxMax, nodes, triangles,
                            vertices))
            return nullptr;
        // A tile without nodes is a hole, and its box must not raise the maximum.
        if (tile->nodeCount > 0)
            collision->m_maxHeight = std::max(collision->m_maxHeight, tile->boxMax[1]);
    }
    return collision.release();
}

// Parses into temporary arrays, checks them together and only then fills the tile.
bool slTerrainCollision::ReadTileFile(const uint8_t* data, size_t size, slTerrainCollisionTile* tile)
{
    // Done first so that the failures below leave a hole, even when the tile was filled before.
    tile->Free();
    if (data == nullptr || size < slTcf_TileHeaderBytes)
        return false;
    // Byte 0 is the byte-order flag, which can be read without knowing the order; non-zero means
    // big-endian.
    slTcfReader reader(data + 1, size - 1, data[0] != 0);
    uint16_t nodeCount, triangleCount, vertexCount, firstLeaf;
    float box[6];
    // The results can be ignored up to the end of the box: the header size test above covers these
    // 8 bytes and the box's 24.
    reader.U16(&nodeCount);
    reader.U16(&triangleCount);
    reader.U16(&vertexCount);
    reader.U16(&firstLeaf);
    for (float& v : box)
        reader.F32(&v);
    // Bytes per entry: 4 floats + 2 links = 20, 4 floats + 3 corners + attribute = 24, 3 floats =
    // 12. A tile of one cell has 1 node, 2 triangles and 4 vertices: 20 + 48 + 48 = 116. Testing
    // this before the arrays are sized keeps false counts from allocating more than the file could
    // fill, and covers the reads that follow. Extra bytes at the end are ignored.
    const size_t body = size_t(nodeCount) * 20 + size_t(triangleCount) * 24 + size_t(vertexCount) * 12;
    if (reader.Remaining() < body)
        return false;
    std::vector<slTerrainCollisionNode> nodes(nodeCount);
    std::vector<slTerrainCollisionTriangle> triangles(triangleCount);
    std::vector<slTerrainCollisionVertex> vertices(vertexCount);
    for (slTerrainCollisionNode& n : nodes)
    {
        for (float& v : n.centre)
            reader.F32(&v);
        reader.F32(&n.radiusSquared);
        reader.U16(&n.children[0]);
        reader.U16(&n.children[1]);
    }
    for (slTerrainCollisionTriangle& t : triangles)
    {
        for (float& v : t.centre)
            reader.F32(&v);
        reader.F32(&t.radiusSquared);
        for (uint16_t& v : t.vertices)
            reader.U16(&v);
        reader.U16(&t.attribute);
    }
    for (slTerrainCollisionVertex& v : vertices)
    {
        reader.F32(&v.x);
        reader.F32(&v.y);
        reader.F32(&v.z);
    }
    if (!slTcf_TileIsSound(nodeCount, triangleCount, vertexCount, firstLeaf, nodes.data(), triangles.data(),
                           vertices.data()))
        return false;
    // The first three values of box are the minimum corner, the last three the maximum.
    if (!slTcf_FillTile(tile, nodeCount, triangleCount, vertexCount, firstLeaf, box, box + 3, nodes.data(),
                        triangles.data(), vertices.data()))
    {
        tile->Free();
        return false;
    }
    return true;
}

// Writes the fields in the order ReadTileFile reads them, so the two have to change together. It
// goes field by field instead of copying structs, because each value has to be put in the target's
// byte order.
bool slTerrainCollision::WriteTileFile(const slTerrainCollisionTile& tile, int32_t platform, std::vector<uint8_t>* out)
{
    // 0 stands for an unknown platform; out keeps its old content then.
    const int32_t order = crEndiannessFromPlatform(platform);
    if (order == 0)
        return false;
    out->clear();
    slTcfWriter writer(out, order == crInPlaceData_BigEndian);
    writer.U8(order == crInPlaceData_BigEndian ? 1 : 0);
    writer.U16(tile.GetNodeCount());
    writer.U16(tile.GetTriangleCount());
    writer.U16(tile.GetVertexCount());
    writer.U16(tile.GetFirstLeaf());
    const maAlignedBox& box = tile.GetBounds();
    for (float v : {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z})
        writer.F32(v);
    for (uint32_t i = 0; i < tile.GetNodeCount(); ++i)
    {
        const slTerrainCollisionNode& n = tile.GetNodes()[i];
        for (float v : {n.centre[0], n.centre[1], n.centre[2], n.radiusSquared})
            writer.F32(v);
        writer.U16(n.children[0]);
        writer.U16(n.children[1]);
    }
    for (uint32_t i = 0; i < tile.GetTriangleCount(); ++i)
    {
        const slTerrainCollisionTriangle& t = tile.GetTriangles()[i];
        for (float v : {t.centre[0], t.centre[1], t.centre[2], t.radiusSquared})
            writer.F32(v);
        for (uint16_t v : {t.vertices[0], t.vertices[1], t.vertices[2], t.attribute})
            writer.U16(v);
    }
    for (uint32_t i = 0; i < tile.GetVertexCount(); ++i)
    {
        const slTerrainCollisionVertex& v = tile.GetVertices()[i];
        writer.F32(v.x);
        writer.F32(v.y);
        writer.F32(v.z);
    }
    return true;
}

namespace
{
// Column first, each padded to four digits: prefix maps/, column 3 and row 12 give
// maps/Tile_0003_0012.tcf. The prefix is joined as it stands, so a folder has to bring its own
// separator.
std::string slTcf_TileFileName(const char* prefix, int32_t column, int32_t row)
{
    char name[32];
    std::snprintf(name, sizeof(name), "Tile_%04d_%04d.tcf", column, row);
    return std::string(prefix != nullptr ? prefix : "") + name;
}

std::string slTcf_ImageName(const char* prefix, bool tool, const char* extension)
{
    return std::string(prefix != nullptr ? prefix : "") + (tool ? "TerrainTool.tcf" : "Terrain.tcf") + extension;
}
}  // namespace

// A missing file is a hole and goes unreported; a malformed one is logged and becomes a hole too.
// Neither stops the loop, so the result is true even when no file was found.
bool slTerrainCollision::LoadTiles(const char* prefix)
{
    std::vector<uint8_t> bytes;
    for (int32_t row = 0; row < m_tilesZ; ++row)
        for (int32_t column = 0; column < m_tilesX; ++column)
        {
            const std::string name = slTcf_TileFileName(prefix, column, row);
            if (!slTerrainFile_ReadWhole(name, &bytes))
                continue;
            slTerrainCollisionTile* tile = GetTileSlot(column, row);
            if (!ReadTileFile(bytes.data(), bytes.size(), tile))
            {
                crLog_Error("slTerrainCollision::LoadTiles - \"%s\" is malformed; left out\n", name.c_str());
                continue;
            }
            if (tile->GetNodeCount() > 0)
                m_maxHeight = std::max(m_maxHeight, tile->GetBounds().max.y);
        }
    return true;
}

// Goes through GetBaseTile, so resident hi-res tiles are not written in place of the grid's own.
// Holes are passed over. The first failure ends the run, and files written before it stay.
bool slTerrainCollision::SaveTiles(const char* prefix, int32_t platform) const
{
    std::vector<uint8_t> bytes;
    for (int32_t row = 0; row < m_tilesZ; ++row)
        for (int32_t column = 0; column < m_tilesX; ++column)
        {
            const slTerrainCollisionTile* tile = GetBaseTile(column, row);
            if (tile == nullptr)
                continue;
            const std::string name = slTcf_TileFileName(prefix, column, row);
            if (!WriteTileFile(*tile, platform, &bytes) || !slTerrainFile_WriteAtomically(name, bytes.data(), bytes.size()))
            {
                crLog_Error("slTerrainCollision::SaveTiles couldn't write \"%s\".\n", name.c_str());
                return false;
            }
        }
    return true;
}

slTerrainCollision* slTerrainCollision::Load(const char* prefix, uint16_t tilesX, uint16_t tilesZ, float tileSize,
                                             bool useToolFile)
{
    std::string name = slTcf_ImageName(prefix, false, ".w32");
    std::vector<uint8_t> bytes;
    if (useToolFile)
    {
        const std::string tool = slTcf_ImageName(prefix, true, ".w32");
        // Opened only to see whether it exists; without a tool copy the normal image is read.
        if (std::FILE* file = std::fopen(tool.c_str(), "rb"))
        {
            std::fclose(file);
            name = tool;
        }
    }
    if (slTerrainFile_ReadWhole(name, &bytes))
    {
        // An image that loads brings its own tile counts, size and origin, and the arguments go
        // unused. Once the tool copy is chosen, its failure leads to the tile files and not to the
        // normal image.
        if (slTerrainCollision* collision = CreateFromImage(bytes.data(), bytes.size()))
            return collision;
        crLog_Error("slTerrainCollision::Load - \"%s\" is unusable; reading tile files\n", name.c_str());
    }
    // A tile file says nothing about the grid, so the counts and size come from the arguments and
    // the origin is 0.
    auto collision = std::make_unique<slTerrainCollision>();
    if (!collision->InitialiseGrid(tilesX, tilesZ, 0.0f, 0.0f, tileSize))
    {
        crLog_Error("slTerrainCollision::Load - bad grid of %u x %u tiles of %g\n", unsigned(tilesX), unsigned(tilesZ),
                    double(tileSize));
        return nullptr;
    }
    collision->LoadTiles(prefix);
    return collision.release();
}

namespace
{
// A tile's record: its counts and box (the arrays are added by slTcf_SerialiseTile).
slTcfTile slTcf_Record(const slTerrainCollisionTile& source)
{
    // Zeroed, so that a hole's record has zero counts.
    slTcfTile tile{};
    if (source.GetNodeCount() == 0)
        return tile;
    tile.nodeCount = source.GetNodeCount();
    tile.triangleCount = source.GetTriangleCount();
    tile.vertexCount = source.GetVertexCount();
    tile.firstLeafNode = source.GetFirstLeaf();
    const maAlignedBox& box = source.GetBounds();
    const float corners[6] = {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
    std::memcpy(tile.boxMin, corners, sizeof(tile.boxMin));
    std::memcpy(tile.boxMax, corners + 3, sizeof(tile.boxMax));
    return tile;
}

// One tile record with its node, triangle and vertex arrays (read, never changed, from source).
void slTcf_SerialiseTile(crInPlaceDataBuilder& b, slTcfTile& t, const slTerrainCollisionTile& source)
{
    // Registers each field at its own width, on which a change of byte order depends. The 4 covers
    // the three floats of centre and the radiusSquared behind them, so these must stay next to
    // each other.
    auto node = [](crInPlaceDataBuilder& nb, slTerrainCollisionNode& n) {
        nb.AddMembers32(n.centre, 4);
        nb.AddMember16(&n.children[0]);
        nb.AddMember16(&n.children[1]);
    };
    auto triangle = [](crInPlaceDataBuilder& tb, slTerrainCollisionTriangle& tri) {
        tb.AddMembers32(tri.centre, 4);
        tb.AddMember16(&tri.vertices[0]);
        tb.AddMember16(&tri.vertices[1]);
        tb.AddMember16(&tri.vertices[2]);
        tb.AddMember16(&tri.attribute);
    };
    auto vertex = [](crInPlaceDataBuilder& vb, slTerrainCollisionVertex& v) { vb.AddMembers32(&v.x, 3); };
    b.AddMember16(&t.nodeCount);
    b.AddMember16(&t.triangleCount);
    b.AddMember16(&t.vertexCount);
    b.AddMember16(&t.firstLeafNode);
    b.AddMembers32(t.boxMin, 3);
    b.AddMembers32(t.boxMax, 3);
    // An empty array isn't added. The check on loading looks at an array's pointer only when its
    // count is above zero, so such a tile still passes.
    if (t.nodeCount > 0)
        b.SerialiseArray(&t.nodes, const_cast<slTerrainCollisionNode*>(source.GetNodes()), t.nodeCount, decltype(node)(node));
    if (t.triangleCount > 0)
        b.SerialiseArray(&t.triangles, const_cast<slTerrainCollisionTriangle*>(source.GetTriangles()), t.triangleCount,
                         decltype(triangle)(triangle));
    if (t.vertexCount > 0)
        b.SerialiseArray(&t.vertices, const_cast<slTerrainCollisionVertex*>(source.GetVertices()), t.vertexCount,
                         decltype(vertex)(vertex));
}
}  // namespace

bool slTerrainCollision::Save(const char* prefix, int32_t platform, bool toToolFile)
{
    // Tools may have changed tiles through GetTileSlot, so the maximum is worked out again from
    // the boxes. This alters the object even when the save is refused below.
    m_maxHeight = -maFloatMax;
    for (const slTerrainCollisionTile& tile : m_tiles)
        if (tile.GetNodeCount() > 0)
            m_maxHeight = std::max(m_maxHeight, tile.GetBounds().max.y);
    const int32_t order = crEndiannessFromPlatform(platform);
    const char* extension = slTerrainCollision_PlatformFileExtension(platform);
    if (order == 0 || extension == nullptr)
        return false;
    // The file keeps whole-tile offsets: the origin must sit on a tile corner at or below 0.
    const float offsetX = -m_originX / m_tileSize, offsetZ = -m_originZ / m_tileSize;
    // An origin of -200 with tiles of 50 gives offset 4; -210 gives 4.2 and is refused, as is a
    // positive origin. The first group is negated so that NaN fails too. The last two tests make
    // sure that the product formed in CreateFromImage gives back exactly the same origin.
    if (!(offsetX >= 0.0f && offsetX <= 65535.0f && offsetZ >= 0.0f && offsetZ <= 65535.0f) ||
        offsetX != std::floor(offsetX) || offsetZ != std::floor(offsetZ) ||
        -offsetX * m_tileSize != m_originX || -offsetZ * m_tileSize != m_originZ)
    {
        crLog_Error("slTerrainCollision::Save - origin %g, %g is not a whole number of tiles\n", double(m_originX),
                    double(m_originZ));
        return false;
    }

    slTcfRoot root{};
    root.version = slTcf_Version;
    root.tilesX = uint16_t(m_tilesX);
    root.tileOffsetX = uint16_t(offsetX);
    root.tilesZ = uint16_t(m_tilesZ);
    root.tileOffsetZ = uint16_t(offsetZ);
    root.tileSize = m_tileSize;
    root.maxHeight = m_maxHeight;
    const size_t count = m_tiles.size();
    // This array and the next are sized once and must not grow afterwards, because the serialiser
    // works on their elements by address.
    std::vector<crRelPtr<slTcfTile>> entries(count);
    std::vector<slTcfTile> tiles(count);
    for (size_t i = 0; i < count; ++i)
        tiles[i] = slTcf_Record(m_tiles[i]);

    crInPlaceDataBuilder builder;
    builder.SerialiseRoot(&root, [&](crInPlaceDataBuilder& b, slTcfRoot& r) {
        b.AddMember32(&r.version);
        b.AddMember32(&r.tilesX);
        b.AddMember32(&r.tilesZ);
        b.AddMember32(&r.tileSize);
        b.AddMember32(&r.maxHeight);
        // Without tiles no array is added, and CreateFromImage asks for none when the count is 0.
        if (count == 0)
            return;
        b.SerialiseArray(&r.tiles, entries.data(), uint32_t(count), [&](crInPlaceDataBuilder& b2, crRelPtr<slTcfTile>& e) {
            // The callback gets only the element, so the index comes from its address. This needs
            // the builder to pass the element itself and not a copy.
            const size_t i = size_t(&e - entries.data());
            // The entry stays null, which loading takes as a hole.
            if (m_tiles[i].GetNodeCount() == 0)
                return;
            // An array of one, so that the entry leads to a single record.
            b2.SerialiseArray(&e, &tiles[i], 1, [&](crInPlaceDataBuilder& b3, slTcfTile& t) {
                slTcf_SerialiseTile(b3, t, m_tiles[i]);
            });
        });
    });
    uint32_t size = 0;
    // The image is this function's to free, and that has to wait until the write is done.
    uint8_t* image = builder.GetImage(order, &size);
    const std::string name = slTcf_ImageName(prefix, toToolFile, extension);
    const bool written = image != nullptr && slTerrainFile_WriteAtomically(name, image, size);
    if (!written)
        crLog_Error("slTerrainCollision::Save couldn't write \"%s\".\n", name.c_str());
    mem_Free(image);
    return written;
}

bool slTerrainCollision::SaveHiResChunks(const char* prefix, int32_t platform) const
{
    const int32_t order = crEndiannessFromPlatform(platform);
    if (order == 0 || slTerrainCollision_PlatformFileExtension(platform) == nullptr)
        return false;
    const std::string directory = prefix != nullptr ? prefix : "";
    // Rounds up so that an odd last row or column gets a chunk: 5 rows make 3 chunk rows, the last
    // with row 4 alone.
    for (int32_t chunkRow = 0; chunkRow < (m_tilesZ + 1) / 2; ++chunkRow)
        for (int32_t chunkColumn = 0; chunkColumn < (m_tilesX + 1) / 2; ++chunkColumn)
        {
            slTerrainHiResChunk root{slTcf_Version, {}};
            crRelPtr<slTcfTile> list[4];
            // Fresh for each chunk, so a hole can't inherit a record from the chunk before.
            slTcfTile records[4] = {};
            const slTerrainCollisionTile* sources[4] = {};
            for (int i = 0; i < 4; ++i)
            {
                // Bit 0 of i steps the column, bit 1 the row: chunk column 1, chunk row 2 and i =
                // 3 give tile column 3, row 5. Past the grid's edge GetBaseTile answers null, the
                // same as for a hole.
                sources[i] = GetBaseTile(2 * chunkColumn + (i & 1), 2 * chunkRow + (i >> 1));
                if (sources[i] != nullptr)
                    records[i] = slTcf_Record(*sources[i]);
            }
            crInPlaceDataBuilder builder;
            builder.SerialiseRoot(&root, [&](crInPlaceDataBuilder& b, slTerrainHiResChunk& r) {
                b.AddMember32(&r.m_version);
                // Four entries even when some are absent, so a tile's place in the chunk follows
                // from its position alone.
                b.SerialiseArray(&r.m_tiles, list, 4, [&](crInPlaceDataBuilder& b2, crRelPtr<slTcfTile>& e) {
                    const size_t i = size_t(&e - list);
                    if (sources[i] == nullptr)
                        return;
                    b2.SerialiseArray(&e, &records[i], 1, [&](crInPlaceDataBuilder& b3, slTcfTile& t) {
                        slTcf_SerialiseTile(b3, t, *sources[i]);
                    });
                });
            });
            uint32_t size = 0;
            uint8_t* image = builder.GetImage(order, &size);
            const std::string name = slCollisionArrayLoader_ChunkName(directory.c_str(), chunkColumn, chunkRow);
            const bool written = image != nullptr && slTerrainFile_WriteAtomically(name, image, size);
            // Freed before the result is looked at, so the early return below doesn't leak it.
            mem_Free(image);
            if (!written)
            {
                crLog_Error("slTerrainCollision::SaveHiResChunks couldn't write \"%s\".\n", name.c_str());
                return false;
            }
        }
    return true;
}
