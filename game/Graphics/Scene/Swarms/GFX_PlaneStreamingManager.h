#pragma once
// The plane streaming manager: a fixed set of slots for the high-detail models (levels 0 and 1,
// "planes/<model>.plane_high.w32.chunk") of the plane types, chosen every frame by how often each
// type was drawn at level 0 in the last frames. A type competes for a slot once its tally over the
// history reaches the history length; a resident type keeps its slot until a more used one
// competes and the change interval has passed since the last completed load; an evicted slot
// passes through two freeing states before it reads again. Texture slots (as many as model
// slots) stream the high-resolution base skin packs "planes/<model>_hi.texpack.w32.chunk" ("_dhi"
// for a plane with decals) the same way, by the (plane type, skin) tallies: a loaded pack fills
// the actor's named skin textures; an evicted one is destroyed and the actor's low-resolution
// pack fills them again.
// Only base skins compete for those; the alternative skins "a" and "b" (1 and 2) get a skin slot
// each on request ("planes/<model>_alo.texpack.w32.chunk", "_blo"), kept for the level.

#include <cstdint>
#include <utility>
#include <vector>

class gfxSwarmActorPlane;
struct pmTexturePack;

#include "Utility/CR_Singleton.h"

enum gfxPlaneStreamingSlotState : int32_t
{
    gfxPlaneStreamingSlot_Free = 0,
    gfxPlaneStreamingSlot_StreamingIn,
    gfxPlaneStreamingSlot_InUse,
    gfxPlaneStreamingSlot_Freeing1,
    gfxPlaneStreamingSlot_Freeing2,
};

class gfxPlaneStreamingManager : public crSingleton<gfxPlaneStreamingManager>
{
public:
    // The level's counts are (plane actors, 2, 5, 10, 8, 4). Nothing is allocated yet.
    gfxPlaneStreamingManager(int32_t planeTypes, int32_t modelSlots, int32_t buckets, int32_t history,
                             int32_t changeInterval, int32_t skinSlots);
    ~gfxPlaneStreamingManager() override;
    gfxPlaneStreamingManager(const gfxPlaneStreamingManager&) = delete;
    gfxPlaneStreamingManager& operator=(const gfxPlaneStreamingManager&) = delete;

    int32_t GetPlaneTypeCount() const { return m_planeTypes; }
    int32_t GetModelSlotCount() const { return m_modelSlots; }
    int32_t GetBucketCount() const { return m_buckets; }
    int32_t GetHistoryLength() const { return m_history; }
    int32_t GetChangeInterval() const { return m_changeInterval; }
    int32_t GetSkinSlotCount() const { return m_skinSlots; }

    // The plane actor of a plane type (its registry slot); null when it has none.
    typedef gfxSwarmActorPlane* (*ActorLookup)(int32_t planeType);
    void SetActorLookup(ActorLookup lookup) { m_lookup = lookup; }

    // Allocates the slots (each model slot a buffer of the largest high chunk) and usage records
    // once every plane actor exists.
    void Initialise();
    bool IsInitialised() const { return m_initialised; }
    // True when a model slot holds or reads the plane type, or starts reading it now (the last
    // free one); false when the type is out of range, the manager is not initialised or no slot
    // is free.
    bool RequestHighModel(int32_t planeType);
    // True when a texture slot holds or loads the pair, or starts loading it now (the last free
    // one); false when out of range, not initialised, no slot is free or the load cannot start.
    bool RequestHighTextures(int32_t planeType, int32_t skin);
    // Skins 1 and 2: true when a skin slot holds or loads the pair, or starts loading it now in the
    // first free one (the pack becomes the actor's pack of that skin); false when out of range,
    // not initialised, the plane has no such pack ("Failed to stream in low res texture data for
    // %s(%i)") or no slot is free ("This level is trying to use too many different skins ( max
    // slots = %i )"). Skin slots are never evicted.
    bool RequestLowSkin(int32_t planeType, int32_t skin);
    // A skin slot holds the pair, loaded.
    bool IsLowSkinResident(int32_t planeType, int32_t skin) const;
    // The plane type (registry slot) of an actor; -1 when none.
    int32_t FindPlaneType(const gfxSwarmActorPlane* actor) const;
    // One drawn instance at a level (before any fallback); out-of-range types, skins or buckets
    // are ignored.
    void NoteUse(int32_t planeType, int32_t skin, int32_t bucket);
    // Gives the pair the largest tally at once and asks for a choice in the next update.
    void Prioritise(int32_t planeType, int32_t skin, int32_t bucket);
    // The per-frame step: tallies, finished reads installed into their actors, then at most one
    // new load or eviction.
    void Update();
    int32_t GetModelTally(int32_t planeType) const;
    int32_t GetTextureTally(int32_t planeType, int32_t skin) const;
    // The plane type a model slot holds, -1 when none (or out of range).
    int32_t GetModelSlotPlaneType(int32_t slot) const;
    int32_t GetModelSlotState(int32_t slot) const;
    // The plane type and skin a texture slot holds (-1 when none) and its state.
    int32_t GetTextureSlotPlaneType(int32_t slot) const;
    int32_t GetTextureSlotSkin(int32_t slot) const;
    int32_t GetTextureSlotState(int32_t slot) const;
    // No slot is still streaming in.
    bool IsIdle() const;
    // Waits for the reads under way (the load's requests) and installs them with one update, so
    // that the level's first frame already draws them (its plane shadows come before the update).
    void FinishReads();
    // When idle, frees the slots and records and clears the initialised flag.
    bool Release();

private:
    struct ModelSlot
    {
        int32_t state = gfxPlaneStreamingSlot_Free;
        int32_t planeType = -1;
        uint32_t request = 0;
        uint32_t size = 0;
        std::vector<uint8_t> buffer;
    };
    struct TextureSlot
    {
        int32_t state = gfxPlaneStreamingSlot_Free;
        int32_t planeType = -1;
        int32_t skin = 3;
        pmTexturePack* pack = nullptr;
    };
    void StartModelLoad(ModelSlot& slot, int32_t planeType);
    // Starts the pair's high-resolution pack into the slot's buffers; false (logged) when the
    // plane has no such pack.
    bool StartTextureLoad(TextureSlot& slot, int32_t planeType, int32_t skin);
    // Destroys the slot's pack (waiting for its read) and, when asked, lets the low-resolution
    // pack of the plane fill its textures again.
    void DropTexturePack(TextureSlot& slot, bool refillLow);
    void UpdateTextureSlots();
    std::vector<std::pair<int32_t, int32_t>> ChooseTextureCandidates() const;
    bool IsReading(const ModelSlot& slot) const;
    // Plane types (model records) that compete for a slot, the largest tallies first.
    std::vector<int32_t> ChooseCandidates() const;
    const char* GetPlaneName(int32_t planeType) const;
    struct Usage
    {
        std::vector<int32_t> counts;
        std::vector<int32_t> history;
        int32_t tally = 0;
    };

    int32_t m_planeTypes;
    int32_t m_modelSlots;
    int32_t m_buckets;
    int32_t m_history;
    int32_t m_changeInterval;
    int32_t m_skinSlots;
    std::vector<ModelSlot> m_models;
    std::vector<TextureSlot> m_textures;
    // The alternative skins' slots and their buffers (the largest "lo" pack of skins 1 and 2).
    std::vector<TextureSlot> m_skins;
    std::vector<void*> m_skinHeaders;
    std::vector<void*> m_skinImages;
    uint32_t m_skinHeaderSize = 0;
    uint32_t m_skinImageSize = 0;
    // The texture slots' buffers: each the largest high-resolution pack's header and image sizes.
    std::vector<void*> m_textureHeaders;
    std::vector<void*> m_textureImages;
    uint32_t m_textureHeaderSize = 0;
    uint32_t m_textureImageSize = 0;
    int32_t m_lastTextureLoad = 0;
    // Per plane type: its base skin has a high-resolution pack.
    std::vector<bool> m_hasHighPack;
    // Three per plane type (skins 0, 1, 2), and one model record per plane type.
    std::vector<Usage> m_textureUsage;
    std::vector<Usage> m_modelUsage;
    int32_t m_frame = 0;
    int32_t m_lastModelLoad = 0;
    bool m_priorityRequest = false;
    ActorLookup m_lookup = nullptr;
    bool m_initialised = false;
};
