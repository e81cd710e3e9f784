#pragma once
// The plane streaming manager: a fixed set of slots for the high-detail models and texture packs
// of the plane types and for the low-resolution packs of the alternative skins. Least form until
// plane streaming comes: it keeps the counts it was made with, the slots and usage records once
// initialised, and which plane type a model slot holds; nothing is read from disk, so a request
// is resident at once and the manager is always idle.

#include <cstdint>
#include <vector>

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

    // Allocates the slots and usage records once every plane actor exists.
    void Initialise();
    bool IsInitialised() const { return m_initialised; }
    // True when a model slot holds the plane type or takes it now (the last free one); false
    // when the type is out of range, the manager is not initialised or no slot is free.
    bool RequestHighModel(int32_t planeType);
    // The plane type a model slot holds, -1 when none (or out of range).
    int32_t GetModelSlotPlaneType(int32_t slot) const;
    int32_t GetModelSlotState(int32_t slot) const;
    // No slot is still streaming in.
    bool IsIdle() const;
    // When idle, frees the slots and records and clears the initialised flag.
    bool Release();

private:
    struct ModelSlot
    {
        int32_t state = gfxPlaneStreamingSlot_Free;
        int32_t planeType = -1;
    };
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
    // Three per plane type (skins 0, 1, 2), and one model record per plane type.
    std::vector<Usage> m_textureUsage;
    std::vector<Usage> m_modelUsage;
    bool m_initialised = false;
};
