#pragma once
// Plane colours and decals: the decal set of a plane type (its decals' locations resolved to the
// nodes of each level, the entry each takes on its node), the colour scheme of an instance (three
// body colours and two decal entries per node and level), the fit of a decal into a location and
// what a drawn node binds (its colour mask and decal entries, the blank texture for an empty one).

#include <cstdint>
#include <string>
#include <vector>

#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "Maths/MA_Vector.h"

struct pmModel;
struct pmModelStream;
struct pmShader;
struct pmTexture;
class slStreamingTexturePack;

// One decal entry of a node: textures (null: empty), offset and inverse size in texture units.
struct gfxPlaneDecalEntry
{
    pmTexture* diffuse = nullptr;
    pmTexture* specular = nullptr;
    maVector2D offset = maVector2D(0.0f, 0.0f);
    maVector2D sizeInv = maVector2D(1.0f, 1.0f);
};

struct gfxPlaneDecalSlot
{
    gfxPlaneDecalEntry entries[2];
};

// The fit of a decal texture into a location, keeping the decal's aspect and centring it: s the
// smaller of the two size ratios, offset = location corner + margin - s x decal corner, inverse
// size 1 / s. False, leaving the outputs, when the location or the decal has no size.
bool gfxPlaneDecal_Fit(const gfxPlaneDecalLocation& location, const gfxPlaneDecalTexture& texture, maVector2D* offset,
                       maVector2D* sizeInv);

class gfxPlaneDecalSet
{
public:
    static constexpr uint16_t NoNode = 0xFFFF;

    gfxPlaneDecalSet() = default;
    ~gfxPlaneDecalSet() { Release(); }
    gfxPlaneDecalSet(const gfxPlaneDecalSet&) = delete;
    gfxPlaneDecalSet& operator=(const gfxPlaneDecalSet&) = delete;

    // decals: the plane's decals (null: none); nodeCount: level-0 nodes.
    void Init(uint32_t levelCount, gfxPlaneDecals* decals, uint32_t nodeCount);
    // The plane's own set: the decals of its record in "global/swarms/planes" (none without one)
    // and its named colour masks "<plane>_M" and "<plane>_MX" (owned; they fill in with its skin).
    void Init(uint32_t levelCount, const char* planeName, uint32_t nodeCount);
    // Resolves every location's node "L<level>_<PartName>" among the level's node names; at level 0
    // a missing node is logged ("decal nodex not found: %s: %s\n") and found ones take the next
    // entry of their node. findTexture gives each decal its default texture (may be null). At level
    // 0 a material stream, when given, is copied into the decal materials with the decal shader on
    // every node whose name holds no "Glass".
    void ResolveNodes(uint32_t level, const std::vector<std::string>& nodeNames, const char* planeName,
                      const gfxPlaneDecalTexture* (*findTexture)(const char* name),
                      const pmModelStream* materials = nullptr, pmShader* decalShader = nullptr);
    // Frees the node tables, forgets the decals' textures, destroys the decal materials and the
    // masks the set owns.
    void Release();
    // The copy of a level-0 material stream with the decal shader; null when none was given.
    pmModelStream* GetDecalMaterials() const { return m_decalMaterials; }

    uint32_t GetLevelCount() const { return m_levelCount; }
    uint32_t GetNodeCount() const { return m_nodeCount; }
    gfxPlaneDecals* GetDecals() const { return m_decals; }
    int32_t GetDecalsOnNode(uint32_t node) const { return node < m_decalsPerNode.size() ? m_decalsPerNode[node] : 0; }
    // The colour masks of the intact plane ("%s_M") and of damaged parts ("%s_MX"); not owned.
    void SetColorMasks(pmTexture* intact, pmTexture* damaged);
    pmTexture* GetColorMask() const { return m_colorMask; }
    pmTexture* GetDamagedColorMask() const { return m_damagedColorMask; }

private:
    void ReleaseMasks();

    pmTexture* m_colorMask = nullptr;
    pmTexture* m_damagedColorMask = nullptr;
    bool m_ownsMasks = false;
    pmModelStream* m_decalMaterials = nullptr;
    uint32_t m_levelCount = 0;
    uint32_t m_nodeCount = 0;
    gfxPlaneDecals* m_decals = nullptr;
    std::vector<int32_t> m_decalsPerNode;
};

class gfxPlaneColorScheme
{
public:
    // Colours from the set's defaults (0-255 to 0-1), every slot empty, level 0 current.
    explicit gfxPlaneColorScheme(const gfxPlaneDecalSet& set);

    void SetLevel(uint32_t level);
    uint32_t GetLevel() const { return m_level; }
    void SetColor(int32_t index, const maVector3D& colour) { m_colours[index] = colour; }
    // Back to the set's default colours with every entry empty.
    void Reset();
    // The plane's decals (0 without decals) and the one of an index (null outside).
    int32_t GetDecalCount() const;
    const gfxPlaneDecal* GetDecal(int32_t index) const;
    const maVector3D& GetColor(int32_t index) const { return m_colours[index]; }
    // Places the texture (null: empties) in every location of the decal that has an entry (0 or
    // 1) at every level where its node exists. A texture the fit refuses leaves the entries.
    void SetDecal(const gfxPlaneDecal& decal, const gfxPlaneDecalTexture* texture);
    const gfxPlaneDecalSlot& GetSlot(uint32_t level, uint32_t node) const { return m_slots[level * m_nodeCount + node]; }
    const gfxPlaneDecalSet& GetSet() const { return *m_set; }

private:
    const gfxPlaneDecalSet* m_set;
    uint32_t m_nodeCount;
    uint32_t m_level = 0;
    maVector3D m_colours[3];
    std::vector<gfxPlaneDecalSlot> m_slots;
};

// The plane debug page's render modes.
enum gfxPlaneRenderMode : int32_t
{
    gfxPlaneRenderMode_Usual = 0,
    gfxPlaneRenderMode_Damage = 1,
    gfxPlaneRenderMode_WithoutDamage = 2,
};

// What a drawn node binds: the damaged colour mask or the intact one, and both decal entries with
// the blank texture in an empty one.
struct gfxPlaneNodeDecalBinding
{
    bool damagedMask = false;
    gfxPlaneDecalEntry entries[2];
};
gfxPlaneNodeDecalBinding gfxPlaneColorAndDecals_GetNodeBinding(const gfxPlaneColorScheme& scheme, uint32_t node,
                                                               bool damaged, int32_t renderMode, pmTexture* blank);

// The decals of a plane's record in "global/swarms/planes" (null without the record).
gfxPlaneDecals* gfxPlaneColorAndDecals_FindPlaneDecals(const char* planeName);

// Module start-up: takes "decalTextures" of "global/swarms/planes" and gives each entry a stream
// request for its decal pack and its named textures "<TextureName>_d" and "_s". The streamer
// holds at least one block per entry of the list it loaded, whatever count the caller knew before.
// Started by the in-game plane render with the level's actors (and by the front end's 3-D world).
void gfxPlaneColorAndDecals_Startup(int32_t blockCount);
void gfxPlaneColorAndDecals_Shutdown();
bool gfxPlaneColorAndDecals_IsStarted();
// The shared decal shader "DiffuseNormalSpecDecal", loaded on its first use (as the planes' own
// shaders are, with the models' device resources); null while the module is down or when it
// did not load. The module keeps the reference.
pmShader* gfxPlaneColorAndDecals_GetDecalShader();
// The front end's plane draw: the scheme applied, every drawn node given its decals (not
// damaged), the set's decal materials bound (none without them), the model's command stream
// executed; the previous node handler is restored and no scheme stays current.
void gfxPlaneColorAndDecals_DrawFrontEndPlane(const pmModel* model, const gfxPlaneColorScheme* scheme);
// The streamer's per-frame update.
void gfxPlaneColorAndDecals_UpdateStreaming();
// The list's entries (0 and null while the module is down, null outside the list).
int32_t gfxPlaneColorAndDecals_GetDecalTextureCount();
gfxPlaneDecalTexture* gfxPlaneColorAndDecals_GetDecalTexture(int32_t index);
// The first entry with the texture name, without regard to case; null when none.
gfxPlaneDecalTexture* gfxPlaneColorAndDecals_FindDecalTexture(const char* name);
// Sets the shader symbols of a plane about to be drawn (nothing for null): its colour mask, the
// default and new body colours, both decal entries reset to the blank texture and the decal boost
// of "allPlanes"; the scheme becomes the current one.
void gfxPlaneColorAndDecals_ApplyScheme(const gfxPlaneColorScheme* scheme);
// In the node handler: the colour mask and the two decal entries of the model stream's current
// node (nothing without a current scheme).
void gfxPlaneColorAndDecals_ApplyNodeDecals(bool damaged);
void gfxPlaneColorAndDecals_ClearCurrentScheme();
const gfxPlaneColorScheme* gfxPlaneColorAndDecals_GetCurrentScheme();
// The plane debug page's render mode (gfxPlaneRenderMode).
void gfxPlaneColorAndDecals_SetRenderMode(int32_t mode);
int32_t gfxPlaneColorAndDecals_GetRenderMode();
// Blocks of the decal streamer (0 when there is none).
int32_t gfxPlaneColorAndDecals_GetStreamerBlockCount();
// The stream request of an entry (null outside the list).
const slStreamingTexturePack* gfxPlaneColorAndDecals_GetStreamRequest(int32_t index);
