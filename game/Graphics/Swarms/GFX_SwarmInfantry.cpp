/*
 * Keeps the infantry's render records, in one store per actor type with a registry that finds the
 * store by swarm actor id. A group allocates a slot, fetches its record, initialises it against
 * the store and then switches animation through the record's own methods. Animation states are row
 * numbers in one table, which also answers the speed and clip name queries. A second registry
 * holds copies of the plane models' jump points under the same kind of id. The registered store
 * pointers are borrowed, so a store must be taken out of the registry before it is destroyed.
 */
#include "Graphics/Swarms/GFX_SwarmInfantry.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "Database/DB_ObjectManager.h"
#include "Graphics/Swarms/GFX_SwarmScaleFactorList.h"
#include <cstdio>
#include "Tracing/CR_Log.h"
#include "Utility/UTL_Random.h"

namespace
{
// The infantry animation table: clip names (unarmed, armed), clips per animation and speeds.
struct AnimationRow
{
    const char* unarmed;
    const char* armed;
    int32_t clips;
    float speed;
    float armedSpeed;
};
// The row number is the animation state, so rows must keep their order: k_idleState and
// k_parachuteState index into this table.
constexpr AnimationRow k_animations[] = {
    {"walk", "walk_gun", 2, 1.6f, 1.5f},
    {"run", "run_gun", 2, 6.0f, 5.5f},
    {"march_gun", "march_gun", 1, 1.8f, 1.8f},
    {"idle", "idle_gun", 3, 0.0f, 0.0f},
    {"fall01", "fall01", 1, 0.0f, 0.0f},
    {"parachute", "parachute", 1, 0.0f, 0.0f},
    {"attack_crouch", "attack_crouch", 1, 0.0f, 0.0f},
    {"attack_prone", "attack_prone", 1, 0.0f, 0.0f},
    {"attack_stand", "attack_stand", 1, 0.0f, 0.0f},
    {"explo_big01", "explo_big01", 1, 0.0f, 0.0f},
    {"explo_big02", "explo_big02", 1, 0.0f, 0.0f},
    {"none", "none", 1, 0.0f, 0.0f},
};
constexpr int32_t k_animationCount = int32_t(sizeof(k_animations) / sizeof(k_animations[0]));
constexpr int32_t k_parachuteState = 5;
constexpr int32_t k_idleState = 3;

const AnimationRow* FindAnimation(int32_t state)
{
    // State 11 is the last valid row; -1, the value of a freshly initialised record, gives null
    // here.
    return state >= 0 && state < k_animationCount ? &k_animations[state] : nullptr;
}

std::map<uint32_t, gfxSwarmInfantryStore*>& Stores()
{
    static std::map<uint32_t, gfxSwarmInfantryStore*> stores;
    return stores;
}

std::map<uint32_t, gfxSwarmPlaneJumpPoints>& JumpPoints()
{
    static std::map<uint32_t, gfxSwarmPlaneJumpPoints> points;
    return points;
}
} // namespace

// ---------------------------------------------------------------------------
// Instances

void gfxSwarmInfantryInstance::Initialise(const gfxSwarmInfantryStore& store, int32_t requested, int32_t helmet)
{
    // At least one variant is assumed, because std::clamp needs an upper bound that is not below
    // the lower one. With 3 variants a request for 7 becomes 2 and a request for -1 becomes 0.
    const int32_t count = std::max(store.GetVariantCount(), 1);
    variant = std::clamp(requested, 0, count - 1);
    helmetType = helmet;
    // The matrix and the parachute counters are not reset, so the counters run on when a slot is
    // used again.
    renderFlags = 0;
    animationState = -1;
    clip = 0;
    playOnce = false;
    parachuteDeployed = false;
}

int32_t gfxSwarmInfantryInstance::SetAnimationState(int32_t state)
{
    const AnimationRow* row = FindAnimation(state);
    // An unknown state leaves the current animation as it was.
    if (row == nullptr)
        return -1;
    animationState = state;
    playOnce = false;
    // The bound handed to the generator is the last clip index: idle has 3 clips, so 2 is passed.
    // States with a single clip draw no random number.
    clip = row->clips > 1 ? int32_t(utlRandom_UIntUpTo(utlRandom_GetCurrent(), uint32_t(row->clips - 1))) : 0;
    return clip;
}

void gfxSwarmInfantryInstance::PlayDeathAnimation(int32_t state)
{
    if (SetAnimationState(state) >= 0)
        playOnce = true;
}

void gfxSwarmInfantryInstance::EnterParachute(bool reapplied)
{
    // Written directly rather than through SetAnimationState: the state has one clip, so there is
    // nothing to pick. Reapplied entries are counted in both counters, so first-time entries are
    // the difference.
    animationState = k_parachuteState;
    clip = 0;
    playOnce = false;
    parachuteDeployed = true;
    ++parachuteEntries;
    if (reapplied)
        ++parachuteReapplied;
}

void gfxSwarmInfantryInstance::Land()
{
    // Cleared here because changing the animation state alone leaves the flag set.
    parachuteDeployed = false;
    SetAnimationState(k_idleState);
}

// ---------------------------------------------------------------------------
// Stores

gfxSwarmInfantryStore::gfxSwarmInfantryStore(const char* typeName, uint32_t count, int32_t variantCount)
    : m_typeName(typeName != nullptr ? typeName : ""), m_variantCount(variantCount), m_inUse(count, 0),
      m_instances(count)
{
}

// Scans from slot 0, so the lowest free slot is taken. The record keeps what its last user left,
// so the caller has to initialise it.
int32_t gfxSwarmInfantryStore::Allocate()
{
    for (size_t slot = 0; slot < m_inUse.size(); ++slot)
        if (m_inUse[slot] == 0)
        {
            m_inUse[slot] = 1;
            return int32_t(slot);
        }
    return -1;
}

void gfxSwarmInfantryStore::Free(int32_t slot)
{
    // Out-of-range slots are ignored, so the -1 of a failed Allocate may be passed in, and freeing
    // a slot twice does no harm.
    if (slot >= 0 && size_t(slot) < m_inUse.size())
        m_inUse[size_t(slot)] = 0;
}

bool gfxSwarmInfantryStore::IsInUse(int32_t slot) const
{
    return slot >= 0 && size_t(slot) < m_inUse.size() && m_inUse[size_t(slot)] != 0;
}

uint32_t gfxSwarmInfantryStore::GetUsedCount() const
{
    // Allocate marks a slot with exactly 1, which is the value counted.
    return uint32_t(std::count(m_inUse.begin(), m_inUse.end(), uint8_t(1)));
}

gfxSwarmInfantryInstance* gfxSwarmInfantryStore::GetInstance(int32_t slot)
{
    // The lock is tested before the slot, so while it is held even a valid slot gives null.
    // Whether the slot is in use is not tested.
    if (m_locked)
    {
        crLog_Error("gfxSwarmInfantryStore - %s read while locked\n", m_typeName.c_str());
        return nullptr;
    }
    if (slot < 0 || size_t(slot) >= m_instances.size())
        return nullptr;
    // The vector keeps its size from construction on, so the pointer stays valid as long as the
    // store does.
    return &m_instances[size_t(slot)];
}

void gfxSwarmInfantryStore::ClearDrawnFlags()
{
    for (gfxSwarmInfantryInstance& instance : m_instances)
        instance.renderFlags &= ~gfxSwarmInfantryFlag_Drawn;
}

gfxSwarmInfantryStore* gfxSwarmInfantry_GetStore(uint32_t swarmActorId)
{
    // Looked up with find, since operator[] would add a null entry that ClearAllDrawnFlags would
    // then follow.
    const auto found = Stores().find(swarmActorId);
    return found != Stores().end() ? found->second : nullptr;
}

void gfxSwarmInfantry_SetStore(uint32_t swarmActorId, gfxSwarmInfantryStore* store)
{
    // A null store removes the id, which keeps null pointers out of the registry.
    if (store != nullptr)
        Stores()[swarmActorId] = store;
    else
        Stores().erase(swarmActorId);
}

void gfxSwarmInfantry_ClearStores()
{
    Stores().clear();
}

void gfxSwarmInfantry_ClearAllDrawnFlags()
{
    for (auto& entry : Stores())
        entry.second->ClearDrawnFlags();
}

float gfxSwarmInfantry_GetAnimationSpeed(int32_t state, bool armed)
{
    const AnimationRow* row = FindAnimation(state);
    // Running, state 1, gives 5.5 armed and 6.0 unarmed; an unknown state counts as standing
    // still.
    return row == nullptr ? 0.0f : armed ? row->armedSpeed : row->speed;
}

const char* gfxSwarmInfantry_GetAnimationName(int32_t state, bool armed)
{
    const AnimationRow* row = FindAnimation(state);
    return row == nullptr ? "none" : armed ? row->armed : row->unarmed;
}

// ---------------------------------------------------------------------------
// Plane jump points

void gfxSwarmPlaneJumpPoints_Set(uint32_t swarmActorId, const gfxSwarmPlaneJumpPoints& points)
{
    JumpPoints()[swarmActorId] = points;
}

const gfxSwarmPlaneJumpPoints* gfxSwarmPlaneJumpPoints_Get(uint32_t swarmActorId)
{
    const auto found = JumpPoints().find(swarmActorId);
    // Points into the registry's own copy: a later Set for the same id changes what it shows, and
    // Clear ends its life.
    return found != JumpPoints().end() ? &found->second : nullptr;
}

void gfxSwarmPlaneJumpPoints_Clear()
{
    JumpPoints().clear();
}

bool gfxSwarmPlaneJumpPoints_IsMissile(const char* modelName)
{
    return modelName != nullptr && std::strcmp(modelName, "v1missile1") == 0;
}

// ---------------------------------------------------------------------------
// Scale factors

float gfxSwarmScaleFactorList_GetLittlePeopleScale(const char* missionName)
{
    const gfxSwarmScaleFactorList* list = gfxSwarmScaleFactorList_Find(missionName);
    if (list == nullptr)
    {
        crLog_Warning("Unable to find a mission specific or default scale factor list\n");
        // A scale of 1 leaves sizes unchanged.
        return 1.0f;
    }
    return list->littlePeopleGlobalScale;
}
