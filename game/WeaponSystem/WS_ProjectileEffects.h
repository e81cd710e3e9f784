#pragma once
// Effects that follow a projectile (rocket trail, torpedo wake, lingering splash), and the
// impact effects the projectile code starts by name.

#include <cstdint>
#include <vector>

#include "Maths/MA_Vector.h"

class slEffectInstance;
class slEffectEventHandler;

class wsProjectileEffectList
{
public:
    wsProjectileEffectList();
    ~wsProjectileEffectList();
    wsProjectileEffectList(const wsProjectileEffectList&) = delete;
    wsProjectileEffectList& operator=(const wsProjectileEffectList&) = delete;

    // The first entry of the slot, -1 none.
    int32_t Find(int32_t slot) const;
    slEffectInstance* GetEffect(int32_t slot) const;
    // Whether the slot has an entry (its effect may be null: never created).
    bool Has(int32_t slot) const { return Find(slot) >= 0; }
    void MoveTo(int32_t slot, const maVector3D& position);
    // Adds an entry unless the slot has one; the effect's count is raised while held.
    void Add(slEffectInstance* effect, int32_t slot);
    // Stops the effect emitting, drops the hold; later entries move down.
    void Remove(int32_t slot);
    void ReleaseAll();
    size_t GetCount() const { return m_entries.size(); }

private:
    struct Entry
    {
        slEffectInstance* effect;
        int32_t slot;
    };
    std::vector<Entry> m_entries;
};

// Starts the named effect at a position with the handler (null: the manager's own); null when
// there is no effect manager, no such effect, or no room. The caller holds one reference.
slEffectInstance* wsEffect_Start(const char* name, const maVector3D& position, slEffectEventHandler* handler);
// Drops a reference taken by wsEffect_Start.
void wsEffect_Release(slEffectInstance* effect);
// Impact effects asked for by name since the last reset (whether or not created); tests read it.
uint32_t wsEffect_GetStartCount(const char* name);
void wsEffect_ResetStartCounts();
